// The sender: chooses the route of each call and sends it. Rendered once per process; the call key
// is a literal in this closure only. Everything the sending path calls is captured here, before any
// page script runs, so that page code that replaces fetch, JSON or prototype members never sees
// the key.
;(function () {
  const encodeBody = __RAW_body_encoder__
  const callKey = __TEMPLATE_call_key__

  const apply = Reflect.apply
  const nativeFetch = window.fetch
  const nativeIpc = window.ipc
  const nativeIpcPost = nativeIpc && nativeIpc.postMessage
  const stringSlice = String.prototype.slice
  const stringIndexOf = String.prototype.indexOf
  const stringToLowerCase = String.prototype.toLowerCase
  const isArray = Array.isArray
  const objectKeys = Object.keys
  const HeadersClass = window.Headers
  const headersForEach = HeadersClass && HeadersClass.prototype.forEach
  const warn = console.warn
  const logError = console.error

  const BRIDGE_HEADERS = ['content-type', 'bridge-callback-id', 'bridge-error-id', 'bridge-call-key']

  // Set after the first failed POST; every later call of this page then uses the message route.
  let useMessageRoute = false

  function lower(text) {
    return apply(stringToLowerCase, text, [])
  }

  // Copies the page's own headers (an object, a Headers or a list of pairs) into a record without a
  // prototype, leaving out the names that the bridge sets itself.
  function requestHeaders(pageHeaders, contentType, callback, error) {
    const record = { __proto__: null }
    const put = (name, value) => {
      name = String(name)
      if (BRIDGE_HEADERS.indexOf(lower(name)) === -1) {
        record[name] = String(value)
      }
    }
    if (pageHeaders !== null && typeof pageHeaders === 'object') {
      if (HeadersClass && pageHeaders instanceof HeadersClass) {
        apply(headersForEach, pageHeaders, [(value, name) => put(name, value)])
      } else if (isArray(pageHeaders)) {
        for (const pair of pageHeaders) {
          put(pair[0], pair[1])
        }
      } else {
        for (const name of objectKeys(pageHeaders)) {
          put(name, pageHeaders[name])
        }
      }
    }
    record['Content-Type'] = contentType
    record['Bridge-Callback-Id'] = String(callback)
    record['Bridge-Error-Id'] = String(error)
    record['Bridge-Call-Key'] = callKey
    return record
  }

  // A page function that throws while taking its reply is the page's own fault, not the route's.
  function callbackFailed(reason) {
    apply(logError, console, ['[TARNWELL] a reply callback failed', reason])
  }

  function readBody(response) {
    const contentType = response.headers.get('content-type') || ''
    const comma = apply(stringIndexOf, contentType, [','])
    switch (comma === -1 ? contentType : apply(stringSlice, contentType, [0, comma])) {
      case 'application/json':
        return response.json()
      case 'text/plain':
        return response.text()
      default:
        return response.arrayBuffer()
    }
  }

  function sendByPost(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = encodeBody(payload)
    const init = {
      __proto__: null,
      method: 'POST',
      body: data,
      headers: requestHeaders(options && options.headers, contentType, callback, error)
    }
    const url = window.__TARNWELL_INTERNALS__.convertFileSrc(cmd, 'ipc')
    // A failed request or an unreadable reply moves this page to the message route for good.
    const fallBack = (reason) => {
      try {
        apply(warn, console, [
          '[TARNWELL] the call endpoint failed; this page now sends its calls as messages',
          reason
        ])
        useMessageRoute = true
        sendByMessage(message)
      } catch (failure) {
        callbackFailed(failure)
      }
    }
    // One reaction for the response and one for its body: each step a call waits on is a turn of
    // the page's job queue.
    apply(nativeFetch, window, [url, init]).then((response) => {
      try {
        const target = response.headers.get('Bridge-Reply-Status') === 'ok' ? callback : error
        readBody(response)
          .then((value) => window.__TARNWELL_INTERNALS__.runCallback(target, value), fallBack)
          .catch(callbackFailed)
      } catch (reason) {
        fallBack(reason)
      }
    }, fallBack)
  }

  function sendByMessage(message) {
    const { cmd, callback, error, payload, options } = message
    if (typeof nativeIpcPost !== 'function') {
      apply(logError, console, ['[TARNWELL] the message channel is not available; call dropped'])
      return
    }
    const { data } = encodeBody({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: useMessageRoute },
      payload
    })
    // The key joins the text after encoding, so no replacer or toJSON of the page sees it. The key
    // is Z85 text, which has neither quotes nor backslashes.
    const text = apply(stringSlice, data, [0, -1]) + ',"__bridgeKey":"' + callKey + '"}'
    apply(nativeIpcPost, nativeIpc, [text])
  }

  Object.defineProperty(window.__TARNWELL_INTERNALS__, 'postMessage', {
    value: function postMessage(message) {
      if (useMessageRoute) {
        sendByMessage(message)
      } else {
        sendByPost(message)
      }
    }
  })
})()
