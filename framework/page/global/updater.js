// updater: checking for, downloading and installing an update from the pages.
class Update extends Resource {
  #downloadedBytes

  constructor(metadata) {
    super(metadata.rid)
    this.available = true
    this.currentVersion = metadata.currentVersion
    this.version = metadata.version
    this.date = metadata.date
    this.body = metadata.body
    this.rawJson = metadata.rawJson
  }

  async download(onEvent, options) {
    const channel = new Channel(onEvent)
    const bytesRid = await invoke('plugin:updater|download', {
      onEvent: channel,
      rid: this.rid,
      ...options
    })
    this.#downloadedBytes = new Resource(bytesRid)
  }

  async install() {
    if (!this.#downloadedBytes) {
      throw new Error('Update.install called before Update.download')
    }
    await invoke('plugin:updater|install', {
      updateRid: this.rid,
      bytesRid: this.#downloadedBytes.rid
    })
    this.#downloadedBytes = undefined
  }

  async downloadAndInstall(onEvent, options) {
    const channel = new Channel(onEvent)
    return invoke('plugin:updater|download_and_install', {
      onEvent: channel,
      rid: this.rid,
      ...options
    })
  }

  async close() {
    if (this.#downloadedBytes) {
      await this.#downloadedBytes.close()
      this.#downloadedBytes = undefined
    }
    return super.close()
  }
}

async function check(options) {
  const args = { ...options }
  if (args.headers) {
    args.headers = Array.from(new Headers(args.headers).entries())
  }
  return invoke('plugin:updater|check', args).then((metadata) =>
    metadata ? new Update(metadata) : null
  )
}

const updater = namespace({ check, Update })
window.__TARNWELL_PLUGIN_UPDATER__ = updater
Object.defineProperty(window.__TARNWELL__, 'updater', { value: updater })
