function encodeBody(value) {
  // Byte-like values and arrays go as they are; everything else as JSON text.
  if (value instanceof ArrayBuffer || ArrayBuffer.isView(value) || Array.isArray(value)) {
    return { contentType: 'application/octet-stream', data: value }
  }
  const data = JSON.stringify(value, function (_key, item) {
    // Most values are no objects; only objects can need converting.
    if (item === null || typeof item !== 'object') {
      return item
    }
    if (item instanceof Map) {
      return Object.fromEntries(item.entries())
    }
    if (item instanceof Uint8Array) {
      return Array.from(item)
    }
    if (item instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(item))
    }
    if (typeof item.__TARNWELL_TO_BRIDGE__ === 'function') {
      return item.__TARNWELL_TO_BRIDGE__()
    }
    return item
  })
  return { contentType: 'application/json', data }
}
