// The page channel: a callback that receives indexed messages from the native side and hands them
// to `onmessage` in index order, whatever order they arrive in. An end marker unregisters the
// callback once every message before it has been passed on.
class Channel {
  #onmessage = () => {}
  #nextIndex = 0
  #early = new Map()
  #endIndex = undefined

  constructor(onmessage) {
    if (typeof onmessage === 'function') {
      this.#onmessage = onmessage
    }
    this.id = window.__TARNWELL_INTERNALS__.transformCallback((raw) => this.#receive(raw))
  }

  #receive(raw) {
    const index = raw.index
    if ('end' in raw) {
      if (index === this.#nextIndex) {
        this.#cleanup()
      } else {
        this.#endIndex = index
      }
      return
    }
    if (index !== this.#nextIndex) {
      this.#early.set(index, raw.message)
      return
    }
    this.#deliver(raw.message)
    while (this.#early.has(this.#nextIndex)) {
      const message = this.#early.get(this.#nextIndex)
      this.#early.delete(this.#nextIndex)
      this.#deliver(message)
    }
    if (this.#nextIndex === this.#endIndex) {
      this.#cleanup()
    }
  }

  #deliver(message) {
    this.#nextIndex += 1
    this.#onmessage(message)
  }

  #cleanup() {
    window.__TARNWELL_INTERNALS__.unregisterCallback(this.id)
  }

  set onmessage(handler) {
    this.#onmessage = handler
  }

  get onmessage() {
    return this.#onmessage
  }

  __TARNWELL_TO_BRIDGE__() {
    return `__CHANNEL__:${this.id}`
  }

  toJSON() {
    return this.__TARNWELL_TO_BRIDGE__()
  }
}
