// Removing a listener drops its page function at once; the native record goes with the unlisten
// call that follows, and the page-side record stays behind, inert.
Object.defineProperty(window, '__TARNWELL_EVENT_INTERNALS__', {
  value: {
    unregisterListener(event, eventId) {
      const table = window.__internal_unstable_listeners_object_id__
      const listeners = table && table[event]
      const listener = listeners && listeners[eventId]
      if (listener) {
        window.__TARNWELL_INTERNALS__.unregisterCallback(listener.handlerId)
      }
    }
  }
})
