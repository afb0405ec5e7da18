function encodeBody(value) {
  // Byte-like values and arrays go as they are; everything else as JSON text.
  if (value instanceof ArrayBuffer || ArrayBuffer.isView(value) || Array.isArray(value)) {
    return { contentType: 'application/octet-stream', data: value }
  }
  // A replacer function makes JSON.stringify call back into script for every value, which costs
  // four times the whole stringify of a large payload. Most payloads are plain data, which the
  // replacer leaves as it is: those are written without it, the same text at a quarter of the cost.
  const plain = typeof value !== 'object' || value === null || isPlainObject(value, 0)
  const data = plain ? JSON.stringify(value) : JSON.stringify(value, replace)
  return { contentType: 'application/json', data }

  function replace(_key, item) {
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
  }

  // Whether `item`, an object, holds only what `replace` leaves unchanged and JSON.stringify
  // writes without a toJSON: primitives, arrays and objects of the two built-in prototypes (or
  // none), without a toJSON or a conversion method of their own or inherited. Deep values (and
  // cycles, which JSON.stringify refuses) take the replacer's road. Primitives are passed over
  // where they are met, not in a call of their own: most values of a large payload are primitives.
  function isPlainObject(item, depth) {
    if (depth > 128) {
      return false
    }
    if (Array.isArray(item)) {
      if (Object.getPrototypeOf(item) !== Array.prototype || 'toJSON' in item) {
        return false
      }
      for (let i = 0; i < item.length; i++) {
        const element = item[i]
        if (typeof element === 'object' && element !== null && !isPlainObject(element, depth + 1)) {
          return false
        }
      }
      return true
    }
    const prototype = Object.getPrototypeOf(item)
    if ((prototype !== Object.prototype && prototype !== null) || 'toJSON' in item ||
        '__TARNWELL_TO_BRIDGE__' in item) {
      return false
    }
    for (const key in item) {
      const member = item[key]
      if (typeof member === 'object' && member !== null && !isPlainObject(member, depth + 1)) {
        return false
      }
    }
    return true
  }
}
