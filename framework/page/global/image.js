// image: native images as resources.
class Image extends Resource {
  static async new(rgba, width, height) {
    return invoke('plugin:image|new', { rgba, width, height }).then((rid) => new Image(rid))
  }

  static async fromBytes(bytes) {
    return invoke('plugin:image|from_bytes', { bytes }).then((rid) => new Image(rid))
  }

  static async fromPath(path) {
    return invoke('plugin:image|from_path', { path }).then((rid) => new Image(rid))
  }

  async rgba() {
    return invoke('plugin:image|rgba', { rid: this.rid }).then((buffer) => new Uint8Array(buffer))
  }

  async size() {
    return invoke('plugin:image|size', { rid: this.rid })
  }
}

// An image argument: null, a path or URL text, an image's rid, or bytes as they are.
function transformImage(image) {
  if (image === null || image === undefined) {
    return null
  }
  if (typeof image === 'string') {
    return image
  }
  if (image instanceof Image) {
    return image.rid
  }
  return image
}

const image = namespace({ Image, transformImage })
