// Hands each call message to the route of the configured pattern.
Object.defineProperty(window.__TARNWELL_INTERNALS__, 'ipc', {
  value: Object.freeze(function ipc(message) {
    const internals = window.__TARNWELL_INTERNALS__
    const pattern = internals.bridgePattern && internals.bridgePattern.pattern
    switch (pattern) {
      case 'brownfield':
        internals.postMessage(message)
        break
      case 'isolation':
        // Routing through an isolation frame is not built into this program.
        console.error('[TARNWELL] the isolation bridge pattern is not available; call dropped')
        break
      default:
        console.error(`[TARNWELL] unknown bridge pattern ${JSON.stringify(pattern)}; call dropped`)
    }
  })
})
