// The bridge pattern, deeply immutable: every object-valued property is frozen, then the record.
Object.defineProperty(window.__TARNWELL_INTERNALS__, 'bridgePattern', {
  value: (function deepFreeze(record) {
    for (const key of Object.getOwnPropertyNames(record)) {
      const member = record[key]
      if (member !== null && typeof member === 'object') {
        deepFreeze(member)
      }
    }
    return Object.freeze(record)
  })(__TEMPLATE_pattern__)
})
