// path: the platform's directories and path rules, answered by the path group. The separator and
// the list delimiter come from the path group's page script, without a call.
const BaseDirectory = {
  Audio: 1,
  Cache: 2,
  Config: 3,
  Data: 4,
  LocalData: 5,
  Document: 6,
  Download: 7,
  Picture: 8,
  Public: 9,
  Video: 10,
  Resource: 11,
  Temp: 12,
  AppConfig: 13,
  AppData: 14,
  AppLocalData: 15,
  AppCache: 16,
  AppLog: 17,
  Desktop: 18,
  Executable: 19,
  Font: 20,
  Home: 21,
  Runtime: 22,
  Template: 23
}

const DIRECTORY_FUNCTIONS = {
  appCacheDir: BaseDirectory.AppCache,
  appConfigDir: BaseDirectory.AppConfig,
  appDataDir: BaseDirectory.AppData,
  appLocalDataDir: BaseDirectory.AppLocalData,
  appLogDir: BaseDirectory.AppLog,
  audioDir: BaseDirectory.Audio,
  cacheDir: BaseDirectory.Cache,
  configDir: BaseDirectory.Config,
  dataDir: BaseDirectory.Data,
  desktopDir: BaseDirectory.Desktop,
  documentDir: BaseDirectory.Document,
  downloadDir: BaseDirectory.Download,
  executableDir: BaseDirectory.Executable,
  fontDir: BaseDirectory.Font,
  homeDir: BaseDirectory.Home,
  localDataDir: BaseDirectory.LocalData,
  pictureDir: BaseDirectory.Picture,
  publicDir: BaseDirectory.Public,
  resourceDir: BaseDirectory.Resource,
  runtimeDir: BaseDirectory.Runtime,
  tempDir: BaseDirectory.Temp,
  templateDir: BaseDirectory.Template,
  videoDir: BaseDirectory.Video
}

const pathMembers = {
  get BaseDirectory() {
    return BaseDirectory
  },
  async resolveResource(resourcePath) {
    return invoke('plugin:path|resolve_directory', {
      directory: BaseDirectory.Resource,
      path: resourcePath
    })
  },
  async basename(path, ext) {
    return invoke('plugin:path|basename', { path, ext })
  },
  async dirname(path) {
    return invoke('plugin:path|dirname', { path })
  },
  async extname(path) {
    return invoke('plugin:path|extname', { path })
  },
  async isAbsolute(path) {
    return invoke('plugin:path|is_absolute', { path })
  },
  async join(...paths) {
    return invoke('plugin:path|join', { paths })
  },
  async normalize(path) {
    return invoke('plugin:path|normalize', { path })
  },
  async resolve(...paths) {
    return invoke('plugin:path|resolve', { paths })
  },
  sep() {
    return window.__TARNWELL_INTERNALS__.plugins.path.sep
  },
  delimiter() {
    return window.__TARNWELL_INTERNALS__.plugins.path.delimiter
  }
}
for (const [name, directory] of Object.entries(DIRECTORY_FUNCTIONS)) {
  pathMembers[name] = {
    async [name]() {
      return invoke('plugin:path|resolve_directory', { directory })
    }
  }[name]
}

const path = namespace(pathMembers)
