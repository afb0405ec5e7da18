// core: the bridge's own building blocks for pages and for plugins' page code.
// The name of the to-call conversion method that the body encoder looks for.
const SERIALIZE_TO_IPC_FN = '__TARNWELL_TO_BRIDGE__'

class PluginListener {
  constructor(plugin, event, channelId) {
    this.plugin = plugin
    this.event = event
    this.channelId = channelId
  }

  async unregister() {
    return invoke(`plugin:${this.plugin}|remove_listener`, {
      event: this.event,
      channelId: this.channelId
    })
  }
}

async function addPluginListener(plugin, event, cb) {
  const handler = new Channel(cb)
  try {
    await invoke(`plugin:${plugin}|register_listener`, { event, handler })
  } catch {
    // Plugins of an older naming take the camel-case key.
    await invoke(`plugin:${plugin}|registerListener`, { event, handler })
  }
  return new PluginListener(plugin, event, handler.id)
}

async function checkPermissions(plugin) {
  return invoke(`plugin:${plugin}|check_permissions`)
}

async function requestPermissions(plugin) {
  return invoke(`plugin:${plugin}|request_permissions`)
}

function convertFileSrc(filePath, protocol = 'asset') {
  return window.__TARNWELL_INTERNALS__.convertFileSrc(filePath, protocol)
}

function transformCallback(callback, once = false) {
  return window.__TARNWELL_INTERNALS__.transformCallback(callback, once)
}

function isTarnwell() {
  const scope = typeof globalThis !== 'undefined' ? globalThis : window
  return !!scope.isTarnwell
}

const core = namespace({
  Channel,
  PluginListener,
  Resource,
  SERIALIZE_TO_IPC_FN,
  addPluginListener,
  checkPermissions,
  requestPermissions,
  convertFileSrc,
  invoke,
  transformCallback,
  isTarnwell
})
