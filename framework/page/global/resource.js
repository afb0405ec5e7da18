// A page object standing for a native resource; it keeps only the resource id.
class Resource {
  #rid

  constructor(rid) {
    this.#rid = rid
  }

  get rid() {
    return this.#rid
  }

  async close() {
    return invoke('plugin:resources|close', { rid: this.rid })
  }
}
