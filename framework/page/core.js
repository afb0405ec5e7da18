// The core of the page side: the callback registry, invoke and convertFileSrc.
;(function () {
  const internals = window.__TARNWELL_INTERNALS__
  const encodeComponent = encodeURIComponent
  // The platform's custom-protocol root URL is the text around the protocol's name.
  const protocolUrlBeforeName = __TEMPLATE_protocol_url_before_name__
  const protocolUrlAfterName = __TEMPLATE_protocol_url_after_name__

  function convertFileSrc(path, protocol = 'asset') {
    const encoded = encodeComponent(path)
    return `${protocolUrlBeforeName}${protocol}${protocolUrlAfterName}${encoded}`
  }

  // Random unsigned 32-bit ids, drawn a block at a time, so that a call does not allocate a typed
  // array and enter the browser's random source for each of its two ids. What it uses is captured
  // before any page script runs, as the sender's members are.
  const apply = Reflect.apply
  const randomSource = window.crypto
  const fillRandom = randomSource.getRandomValues
  const randomIds = new Uint32Array(64)
  let nextRandomId = randomIds.length

  function randomId() {
    if (nextRandomId === randomIds.length) {
      apply(fillRandom, randomSource, [randomIds])
      nextRandomId = 0
    }
    return randomIds[nextRandomId++]
  }

  // Maps unsigned 32-bit ids to the page functions that replies and channel messages go to.
  class CallbackRegistry {
    #entries = new Map()

    register(callback, once) {
      let id
      do {
        id = randomId()
      } while (this.#entries.has(id))
      this.#entries.set(id, { callback, once })
      return id
    }

    unregister(id) {
      this.#entries.delete(id)
    }

    has(id) {
      return this.#entries.has(id)
    }

    get size() {
      return this.#entries.size
    }

    run(id, data) {
      const entry = this.#entries.get(id)
      if (!entry) {
        console.warn(`[TARNWELL] no callback is registered for id ${id}; the reply is dropped`)
        return
      }
      // A one-shot entry leaves before it runs, so a throwing function cannot leave it behind.
      if (entry.once) {
        this.#entries.delete(id)
      }
      return entry.callback(data)
    }
  }

  const callbacks = new CallbackRegistry()

  function transformCallback(callback, once = false) {
    return callbacks.register(callback, once)
  }

  function unregisterCallback(id) {
    callbacks.unregister(id)
  }

  function runCallback(id, data) {
    return callbacks.run(id, data)
  }

  // Calls made before the dispatcher exists wait here and go out in order once it does.
  const queued = []
  let queueTimer = null

  function flushQueue() {
    if (typeof internals.ipc !== 'function') {
      return false
    }
    while (queued.length > 0) {
      internals.ipc(queued.shift())
    }
    if (queueTimer !== null) {
      clearInterval(queueTimer)
      queueTimer = null
    }
    return true
  }

  function dispatch(message) {
    if (queued.length === 0 && typeof internals.ipc === 'function') {
      internals.ipc(message)
      return
    }
    queued.push(message)
    if (!flushQueue() && queueTimer === null) {
      queueTimer = setInterval(flushQueue, 50)
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((value) => {
        resolve(value)
        unregisterCallback(error)
      }, true)
      const error = transformCallback((reason) => {
        reject(reason)
        unregisterCallback(callback)
      }, true)
      dispatch({ cmd, callback, error, payload, options })
    })
  }

  const members = {
    invoke,
    transformCallback,
    unregisterCallback,
    runCallback,
    callbacks,
    convertFileSrc
  }
  for (const name of Object.keys(members)) {
    Object.defineProperty(internals, name, { value: members[name] })
  }
})()
