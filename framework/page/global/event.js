// event: the pages' event bus. Listeners are page functions in the callback registry; the native
// side records them with their target.
const EVENT_PREFIX = 'tarnwell://'

const TarnwellEvent = {
  WINDOW_RESIZED: EVENT_PREFIX + 'resize',
  WINDOW_MOVED: EVENT_PREFIX + 'move',
  WINDOW_CLOSE_REQUESTED: EVENT_PREFIX + 'close-requested',
  WINDOW_DESTROYED: EVENT_PREFIX + 'destroyed',
  WINDOW_FOCUS: EVENT_PREFIX + 'focus',
  WINDOW_BLUR: EVENT_PREFIX + 'blur',
  WINDOW_SCALE_FACTOR_CHANGED: EVENT_PREFIX + 'scale-change',
  WINDOW_THEME_CHANGED: EVENT_PREFIX + 'theme-changed',
  WINDOW_CREATED: EVENT_PREFIX + 'window-created',
  WINDOW_SUSPENDED: EVENT_PREFIX + 'suspended',
  WINDOW_RESUMED: EVENT_PREFIX + 'resumed',
  WEBVIEW_CREATED: EVENT_PREFIX + 'webview-created',
  DRAG_ENTER: EVENT_PREFIX + 'drag-enter',
  DRAG_OVER: EVENT_PREFIX + 'drag-over',
  DRAG_DROP: EVENT_PREFIX + 'drag-drop',
  DRAG_LEAVE: EVENT_PREFIX + 'drag-leave'
}

// Events that a window or web view object raises inside the page only, about its own creation.
const PAGE_ONLY_EVENTS = [EVENT_PREFIX + 'created', EVENT_PREFIX + 'error']

function listenTarget(target) {
  if (typeof target === 'string') {
    return { kind: 'AnyLabel', label: target }
  }
  if (target !== null && typeof target === 'object') {
    return target
  }
  return { kind: 'Any' }
}

async function unlisten(event, eventId) {
  window.__TARNWELL_EVENT_INTERNALS__.unregisterListener(event, eventId)
  return invoke('plugin:event|unlisten', { event, eventId })
}

async function listen(event, handler, options) {
  const target = listenTarget(options && options.target)
  const eventId = await invoke('plugin:event|listen', {
    event,
    target,
    handler: transformCallback(handler)
  })
  return async () => unlisten(event, eventId)
}

async function once(event, handler, options) {
  return listen(
    event,
    (eventData) => {
      void unlisten(event, eventData.id)
      handler(eventData)
    },
    options
  )
}

async function emit(event, payload) {
  return invoke('plugin:event|emit', { event, payload })
}

async function emitTo(target, event, payload) {
  const eventTarget = typeof target === 'string' ? { kind: 'AnyLabel', label: target } : target
  return invoke('plugin:event|emit_to', { target: eventTarget, event, payload })
}

const event = namespace({
  get TarnwellEvent() {
    return TarnwellEvent
  },
  emit,
  emitTo,
  listen,
  once
})
