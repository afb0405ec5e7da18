// WebKitGTK's page-to-native channel as the sender expects it: window.ipc, a frozen object whose
// postMessage(text) forwards the text to the "bridge" script message handler. Captured before any
// page script runs, so page code cannot put itself in between.
//
// The native side answers most calls through the message's own reply, "<id> <JSON text>"; this
// runs that callback as the inline reply script would, without a script compiled per call.
;(function () {
  const handlers = window.webkit && window.webkit.messageHandlers
  const handler = handlers && handlers.bridge
  if (!handler || 'ipc' in window) {
    return
  }
  const post = handler.postMessage.bind(handler)
  const apply = Reflect.apply
  const PromiseClass = Promise
  const promiseThen = Promise.prototype.then
  const stringIndexOf = String.prototype.indexOf
  const stringSlice = String.prototype.slice
  const parseJson = JSON.parse
  const toNumber = Number

  // An answer that cannot be delivered is dropped, as a reply script that fails is.
  function ignore() {}

  function deliver(answer) {
    if (typeof answer !== 'string') {
      return
    }
    try {
      const space = apply(stringIndexOf, answer, [' '])
      const id = toNumber(apply(stringSlice, answer, [0, space]))
      const value = parseJson(apply(stringSlice, answer, [space + 1]))
      window.__TARNWELL_INTERNALS__.runCallback(id, value)
    } catch {
      // dropped, as an answer that fails to arrive is
    }
  }

  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage(message) {
        const answer = post(message)
        if (answer instanceof PromiseClass) {
          apply(promiseThen, answer, [deliver, ignore])
        }
      }
    })
  })
})()
