// app: the application's details and its application-wide switches.
const BundleType = {
  Nsis: 'nsis',
  Msi: 'msi',
  Deb: 'deb',
  Rpm: 'rpm',
  AppImage: 'appimage',
  App: 'app'
}

const app = namespace({
  get BundleType() {
    return BundleType
  },
  ...commandMembers({
    fetchDataStoreIdentifiers: 'plugin:app|fetch_data_store_identifiers',
    getBundleType: 'plugin:app|bundle_type',
    getIdentifier: 'plugin:app|identifier',
    getName: 'plugin:app|name',
    getToolkitVersion: 'plugin:app|toolkit_version',
    getVersion: 'plugin:app|version',
    hide: 'plugin:app|app_hide',
    show: 'plugin:app|app_show',
    supportsMultipleWindows: 'plugin:app|supports_multiple_windows'
  }),
  async defaultWindowIcon() {
    return invoke('plugin:app|default_window_icon').then((rid) =>
      rid === null || rid === undefined ? null : new Image(rid)
    )
  },
  async onBackButtonPress(handler) {
    return addPluginListener('app', 'back-button', handler)
  },
  async removeDataStore(uuid) {
    return invoke('plugin:app|remove_data_store', { uuid })
  },
  async setDockVisibility(visible) {
    return invoke('plugin:app|set_dock_visibility', { visible })
  },
  async setTheme(theme) {
    return invoke('plugin:app|set_app_theme', { theme })
  }
})
