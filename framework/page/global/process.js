// process: ending and restarting the program.
const processNamespace = namespace({
  async exit(code = 0) {
    return invoke('plugin:process|exit', { code })
  },
  async relaunch() {
    return invoke('plugin:process|restart')
  }
})
window.__TARNWELL_PLUGIN_PROCESS__ = processNamespace
Object.defineProperty(window.__TARNWELL__, 'process', { value: processNamespace })
