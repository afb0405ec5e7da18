// window: the program's windows. A Window object holds only its label; its methods call the
// window group with {label} and, for setters, {value}. The command is the method's name in snake
// case.
const Effect = Object.fromEntries(
  [
    'appearanceBased',
    'light',
    'dark',
    'mediumLight',
    'ultraDark',
    'titlebar',
    'selection',
    'menu',
    'popover',
    'sidebar',
    'headerView',
    'sheet',
    'windowBackground',
    'hudWindow',
    'fullScreenUI',
    'tooltip',
    'contentBackground',
    'underWindowBackground',
    'underPageBackground',
    'mica',
    'blur',
    'acrylic',
    'tabbed',
    'tabbedDark',
    'tabbedLight'
  ].map((value) => [value.charAt(0).toUpperCase() + value.slice(1), value])
)

const EffectState = {
  FollowsWindowActiveState: 'followsWindowActiveState',
  Active: 'active',
  Inactive: 'inactive'
}

const ProgressBarStatus = {
  None: 'none',
  Normal: 'normal',
  Indeterminate: 'indeterminate',
  Paused: 'paused',
  Error: 'error'
}

const UserAttentionType = { Critical: 1, Informational: 2 }

function snakeCase(name) {
  return name.replace(/[A-Z]/g, (letter) => '_' + letter.toLowerCase())
}

class CloseRequestedEvent {
  #preventDefault = false

  constructor(event) {
    this.event = event.event
    this.id = event.id
  }

  preventDefault() {
    this.#preventDefault = true
  }

  isPreventDefault() {
    return this.#preventDefault
  }
}

function physicalMonitor(monitor) {
  if (monitor === null || monitor === undefined) {
    return null
  }
  return {
    name: monitor.name,
    scaleFactor: monitor.scaleFactor,
    position: new PhysicalPosition(monitor.position),
    size: new PhysicalSize(monitor.size),
    workArea: {
      position: new PhysicalPosition(monitor.workArea.position),
      size: new PhysicalSize(monitor.workArea.size)
    }
  }
}

// Listeners of the page-only events live in the object itself; everything else goes through the
// event bus with the object's own target.
function addLocalListener(owner, event, handler) {
  ;(owner.listeners[event] ||= []).push(handler)
  return async () => {
    const list = owner.listeners[event]
    list.splice(list.indexOf(handler), 1)
  }
}

function emitLocal(owner, event, payload) {
  for (const handler of [...(owner.listeners[event] || [])]) {
    handler({ event, id: -1, payload })
  }
}

function isPageOnly(event) {
  return PAGE_ONLY_EVENTS.includes(event)
}

// The creation call of a window or web view object; its outcome is announced inside the page.
function announceCreation(owner, creation) {
  creation
    .then(async () => owner.emit(EVENT_PREFIX + 'created'))
    .catch(async (error) => owner.emit(EVENT_PREFIX + 'error', error))
}

// listen, once, emit and emitTo of the window and web view objects: page-only names stay in the
// object, every other name goes through the event bus with the object's own target.
const objectEventMembers = {
  async listen(event, handler) {
    if (isPageOnly(event)) {
      return addLocalListener(this, event, handler)
    }
    return listen(event, handler, { target: this.eventTarget() })
  },
  async once(event, handler) {
    if (isPageOnly(event)) {
      const remove = addLocalListener(this, event, (e) => {
        remove()
        handler(e)
      })
      return remove
    }
    return once(event, handler, { target: this.eventTarget() })
  },
  async emit(event, payload) {
    if (isPageOnly(event)) {
      return emitLocal(this, event, payload)
    }
    return emit(event, payload)
  },
  async emitTo(target, event, payload) {
    if (isPageOnly(event)) {
      return emitLocal(this, event, payload)
    }
    return emitTo(target, event, payload)
  }
}

// The creation options of a window: its label, and its parent as a label.
function windowCreationOptions(label, options) {
  const parent = options && options.parent
  return {
    ...options,
    parent: typeof parent === 'string' ? parent : parent && parent.label,
    label
  }
}

// One handler for the four file-drag events, each payload tagged with its type.
function dragDropListeners(owner, handler) {
  const target = owner.eventTarget()
  const at = (payload) => new PhysicalPosition(payload.position)
  const forms = [
    [TarnwellEvent.DRAG_ENTER, (p) => ({ type: 'enter', paths: p.paths, position: at(p) })],
    [TarnwellEvent.DRAG_OVER, (p) => ({ type: 'over', position: at(p) })],
    [TarnwellEvent.DRAG_DROP, (p) => ({ type: 'drop', paths: p.paths, position: at(p) })],
    [TarnwellEvent.DRAG_LEAVE, () => ({ type: 'leave' })]
  ]
  const registrations = forms.map(([name, payload]) =>
    listen(name, (e) => handler({ ...e, payload: payload(e.payload) }), { target })
  )
  return Promise.all(registrations).then((unlisteners) => () => {
    for (const unlistenOne of unlisteners) {
      unlistenOne()
    }
  })
}

class Window {
  constructor(label, options = {}) {
    this.label = label
    this.listeners = Object.create(null)
    if (!(options && options.skip)) {
      announceCreation(
        this,
        invoke('plugin:window|create', { options: windowCreationOptions(label, options) })
      )
    }
  }

  static async getByLabel(label) {
    return (await getAllWindows()).find((window) => window.label === label) || null
  }

  static getCurrent() {
    return getCurrentWindow()
  }

  static async getAll() {
    return getAllWindows()
  }

  static async getFocusedWindow() {
    for (const window of await getAllWindows()) {
      if (await window.isFocused()) {
        return window
      }
    }
    return null
  }

  eventTarget() {
    return { kind: 'Window', label: this.label }
  }

  async clearEffects() {
    return invoke('plugin:window|set_effects', { label: this.label, value: null })
  }

  async setBackgroundColor(color) {
    return invoke('plugin:window|set_background_color', { color })
  }

  async setSizeConstraints(constraints) {
    const { minWidth, minHeight, maxWidth, maxHeight } = constraints || {}
    return invoke('plugin:window|set_size_constraints', {
      label: this.label,
      value: { minWidth, minHeight, maxWidth, maxHeight }
    })
  }

  async onResized(handler) {
    return this.listen(TarnwellEvent.WINDOW_RESIZED, (e) => {
      e.payload = new PhysicalSize(e.payload)
      handler(e)
    })
  }

  async onMoved(handler) {
    return this.listen(TarnwellEvent.WINDOW_MOVED, (e) => {
      e.payload = new PhysicalPosition(e.payload)
      handler(e)
    })
  }

  async onCloseRequested(handler) {
    return this.listen(TarnwellEvent.WINDOW_CLOSE_REQUESTED, async (e) => {
      const event = new CloseRequestedEvent(e)
      await handler(event)
      if (!event.isPreventDefault()) {
        await this.destroy()
      }
    })
  }

  async onDragDropEvent(handler) {
    return dragDropListeners(this, handler)
  }

  async onFocusChanged(handler) {
    const focused = await this.listen(TarnwellEvent.WINDOW_FOCUS, (e) =>
      handler({ ...e, payload: true })
    )
    const blurred = await this.listen(TarnwellEvent.WINDOW_BLUR, (e) =>
      handler({ ...e, payload: false })
    )
    return () => {
      focused()
      blurred()
    }
  }

  async onScaleChanged(handler) {
    return this.listen(TarnwellEvent.WINDOW_SCALE_FACTOR_CHANGED, handler)
  }

  async onThemeChanged(handler) {
    return this.listen(TarnwellEvent.WINDOW_THEME_CHANGED, handler)
  }
}

defineMethods(Window, objectEventMembers)

function defineWindowMethod(name, body) {
  defineMethods(Window, { [name]: body })
}

// Getters: {label} only. Positions and sizes come back as physical objects.
const WINDOW_GETTERS = {
  scaleFactor: null,
  innerPosition: PhysicalPosition,
  outerPosition: PhysicalPosition,
  innerSize: PhysicalSize,
  outerSize: PhysicalSize,
  isFullscreen: null,
  isMinimized: null,
  isMaximized: null,
  isFocused: null,
  isDecorated: null,
  isResizable: null,
  isMaximizable: null,
  isMinimizable: null,
  isClosable: null,
  isVisible: null,
  title: null,
  theme: null,
  isAlwaysOnTop: null,
  activityName: null,
  sceneIdentifier: null,
  isEnabled: null
}
for (const [name, ResultClass] of Object.entries(WINDOW_GETTERS)) {
  defineWindowMethod(name, async function () {
    const value = await invoke('plugin:window|' + snakeCase(name), { label: this.label })
    return ResultClass ? new ResultClass(value) : value
  })
}

// Actions without a value.
for (const name of [
  'center',
  'maximize',
  'unmaximize',
  'toggleMaximize',
  'minimize',
  'unminimize',
  'show',
  'hide',
  'close',
  'destroy',
  'setFocus',
  'startDragging'
]) {
  defineWindowMethod(name, async function () {
    return invoke('plugin:window|' + snakeCase(name), { label: this.label })
  })
}

const asSize = (size) => (size instanceof Size ? size : new Size(size))
const asPosition = (position) => (position instanceof Position ? position : new Position(position))
const asOptionalSize = (size) => (size ? asSize(size) : null)

// Setters: {label, value}, the value shaped where the command needs it.
const WINDOW_SETTERS = {
  requestUserAttention: null,
  setResizable: null,
  setEnabled: null,
  setMaximizable: null,
  setMinimizable: null,
  setClosable: null,
  setTitle: null,
  setDecorations: null,
  setShadow: null,
  setEffects: null,
  setAlwaysOnTop: null,
  setAlwaysOnBottom: null,
  setContentProtected: null,
  setSize: asSize,
  setMinSize: asOptionalSize,
  setMaxSize: asOptionalSize,
  setPosition: asPosition,
  setFullscreen: null,
  setSimpleFullscreen: null,
  setFocusable: null,
  setIcon: transformImage,
  setSkipTaskbar: null,
  setCursorGrab: null,
  setCursorVisible: null,
  setCursorIcon: null,
  setCursorPosition: asPosition,
  setIgnoreCursorEvents: null,
  startResizeDragging: null,
  setBadgeCount: null,
  setBadgeLabel: null,
  setOverlayIcon: (icon) => (icon ? transformImage(icon) : undefined),
  setProgressBar: null,
  setVisibleOnAllWorkspaces: null,
  setTitleBarStyle: null,
  setTheme: null
}
for (const [name, shape] of Object.entries(WINDOW_SETTERS)) {
  defineWindowMethod(name, async function (value) {
    return invoke('plugin:window|' + snakeCase(name), {
      label: this.label,
      value: shape ? shape(value) : value
    })
  })
}

function getCurrentWindow() {
  return new Window(window.__TARNWELL_INTERNALS__.metadata.currentWindow.label, { skip: true })
}

async function getAllWindows() {
  return invoke('plugin:window|get_all_windows').then((labels) =>
    labels.map((label) => new Window(label, { skip: true }))
  )
}

async function availableMonitors() {
  return invoke('plugin:window|available_monitors').then((monitors) =>
    monitors.map(physicalMonitor)
  )
}

async function currentMonitor() {
  return invoke('plugin:window|current_monitor').then(physicalMonitor)
}

async function primaryMonitor() {
  return invoke('plugin:window|primary_monitor').then(physicalMonitor)
}

async function monitorFromPoint(x, y) {
  return invoke('plugin:window|monitor_from_point', { x, y }).then(physicalMonitor)
}

async function cursorPosition() {
  return invoke('plugin:window|cursor_position').then((position) => new PhysicalPosition(position))
}

const windowNamespace = namespace({
  CloseRequestedEvent,
  get Effect() {
    return Effect
  },
  get EffectState() {
    return EffectState
  },
  get ProgressBarStatus() {
    return ProgressBarStatus
  },
  get UserAttentionType() {
    return UserAttentionType
  },
  LogicalPosition,
  LogicalSize,
  PhysicalPosition,
  PhysicalSize,
  Window,
  availableMonitors,
  currentMonitor,
  cursorPosition,
  getAllWindows,
  getCurrentWindow,
  monitorFromPoint,
  primaryMonitor
})
