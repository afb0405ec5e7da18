// webview: the web views inside the windows. A Webview object holds its window and its label.
class Webview {
  constructor(window, label, options = {}) {
    this.window = window
    this.label = label
    this.listeners = Object.create(null)
    if (!(options && options.skip)) {
      announceCreation(
        this,
        invoke('plugin:webview|create_webview', {
          windowLabel: window.label,
          options: { ...options, label }
        })
      )
    }
  }

  static async getByLabel(label) {
    return (await getAllWebviews()).find((webview) => webview.label === label) || null
  }

  static getCurrent() {
    return getCurrentWebview()
  }

  static async getAll() {
    return getAllWebviews()
  }

  eventTarget() {
    return { kind: 'Webview', label: this.label }
  }

  async position() {
    return invoke('plugin:webview|webview_position', { label: this.label }).then(
      (position) => new PhysicalPosition(position)
    )
  }

  async size() {
    return invoke('plugin:webview|webview_size', { label: this.label }).then(
      (size) => new PhysicalSize(size)
    )
  }

  async close() {
    return invoke('plugin:webview|webview_close', { label: this.label })
  }

  async setSize(size) {
    return invoke('plugin:webview|set_webview_size', { label: this.label, value: asSize(size) })
  }

  async setPosition(position) {
    return invoke('plugin:webview|set_webview_position', {
      label: this.label,
      value: asPosition(position)
    })
  }

  async setFocus() {
    return invoke('plugin:webview|set_webview_focus', { label: this.label })
  }

  async setAutoResize(autoResize) {
    return invoke('plugin:webview|set_webview_auto_resize', {
      label: this.label,
      value: autoResize
    })
  }

  async hide() {
    return invoke('plugin:webview|webview_hide', { label: this.label })
  }

  async show() {
    return invoke('plugin:webview|webview_show', { label: this.label })
  }

  async setZoom(scaleFactor) {
    return invoke('plugin:webview|set_webview_zoom', { label: this.label, value: scaleFactor })
  }

  async reparent(window) {
    return invoke('plugin:webview|reparent', {
      label: this.label,
      window: typeof window === 'string' ? window : window.label
    })
  }

  async clearAllBrowsingData() {
    return invoke('plugin:webview|clear_all_browsing_data')
  }

  async setBackgroundColor(color) {
    return invoke('plugin:webview|set_webview_background_color', { color })
  }

  async onDragDropEvent(handler) {
    return dragDropListeners(this, handler)
  }
}

function getCurrentWebview() {
  const metadata = window.__TARNWELL_INTERNALS__.metadata
  return new Webview(getCurrentWindow(), metadata.currentWebview.label, { skip: true })
}

async function getAllWebviews() {
  return invoke('plugin:webview|get_all_webviews').then((webviews) =>
    webviews.map(
      (webview) =>
        new Webview(new Window(webview.windowLabel, { skip: true }), webview.label, { skip: true })
    )
  )
}

defineMethods(Webview, objectEventMembers)

const webview = namespace({ Webview, getAllWebviews, getCurrentWebview })
