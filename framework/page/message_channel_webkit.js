// WebKitGTK's page-to-native channel as the sender expects it: window.ipc, a frozen object whose
// postMessage(text) forwards the text to the "bridge" script message handler. Captured before any
// page script runs, so page code cannot put itself in between.
;(function () {
  const handlers = window.webkit && window.webkit.messageHandlers
  const handler = handlers && handlers.bridge
  if (!handler || 'ipc' in window) {
    return
  }
  const post = handler.postMessage.bind(handler)
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage(message) {
        post(message)
      }
    })
  })
})()
