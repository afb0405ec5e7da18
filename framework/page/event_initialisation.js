// The page-side delivery function. The native side sends one event record and the ids of the
// listeners it reaches; ids without a listener record (an earlier document's, or removed ones) are
// skipped. A listener that throws is reported on its own and does not stop the others.
Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
  value: function (eventRecord, ids) {
    const table = window.__internal_unstable_listeners_object_id__
    const listeners = table && table[eventRecord.event]
    if (!listeners) {
      return
    }
    for (const id of ids) {
      const listener = listeners[id]
      if (!listener) {
        continue
      }
      eventRecord.id = id
      try {
        window.__TARNWELL_INTERNALS__.runCallback(listener.handlerId, eventRecord)
      } catch (error) {
        setTimeout(() => {
          throw error
        })
      }
    }
  }
})
