// autostart: launch at login.
const autostart = namespace(
  commandMembers({
    enable: 'plugin:autostart|enable',
    disable: 'plugin:autostart|disable',
    isEnabled: 'plugin:autostart|is_enabled'
  })
)
window.__TARNWELL_PLUGIN_AUTOSTART__ = autostart
Object.defineProperty(window.__TARNWELL__, 'autostart', { value: autostart })
