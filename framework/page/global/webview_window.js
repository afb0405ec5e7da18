// webviewWindow: a window and its one web view as one object. It takes every method of Window and
// then of Webview that it does not define itself; listen and once come with them and use its own
// event target.
class WebviewWindow {
  constructor(label, options = {}) {
    this.label = label
    this.window = new Window(label, { skip: true })
    this.listeners = Object.create(null)
    if (!(options && options.skip)) {
      announceCreation(
        this,
        invoke('plugin:webview|create_webview_window', {
          options: windowCreationOptions(label, options)
        })
      )
    }
  }

  static async getByLabel(label) {
    return (await getAllWebviewWindows()).find((window) => window.label === label) || null
  }

  static getCurrent() {
    return getCurrentWebviewWindow()
  }

  static async getAll() {
    return getAllWebviewWindows()
  }

  eventTarget() {
    return { kind: 'WebviewWindow', label: this.label }
  }

  async setBackgroundColor(color) {
    await invoke('plugin:window|set_background_color', { color })
    return invoke('plugin:webview|set_webview_background_color', { color })
  }
}

for (const BaseClass of [Window, Webview]) {
  for (const name of Object.getOwnPropertyNames(BaseClass.prototype)) {
    if (!(name in WebviewWindow.prototype)) {
      Object.defineProperty(
        WebviewWindow.prototype,
        name,
        Object.getOwnPropertyDescriptor(BaseClass.prototype, name)
      )
    }
  }
}

function getCurrentWebviewWindow() {
  const metadata = window.__TARNWELL_INTERNALS__.metadata
  return new WebviewWindow(metadata.currentWebview.label, { skip: true })
}

async function getAllWebviewWindows() {
  return invoke('plugin:window|get_all_windows').then((labels) =>
    labels.map((label) => new WebviewWindow(label, { skip: true }))
  )
}

const webviewWindow = namespace({ WebviewWindow, getAllWebviewWindows, getCurrentWebviewWindow })
