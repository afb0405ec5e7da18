// autostart: launch at login.
const autostart = namespace({
  async enable() {
    return invoke('plugin:autostart|enable')
  },
  async disable() {
    return invoke('plugin:autostart|disable')
  },
  async isEnabled() {
    return invoke('plugin:autostart|is_enabled')
  }
})
window.__TARNWELL_PLUGIN_AUTOSTART__ = autostart
Object.defineProperty(window.__TARNWELL__, 'autostart', { value: autostart })
