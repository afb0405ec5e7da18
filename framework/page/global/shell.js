// shell: opening links and files in the user's programs, and running programs.
async function open(path, openWith) {
  const args = { path }
  if (openWith !== undefined && openWith !== null) {
    args.with = openWith
  }
  return invoke('plugin:shell|open', args)
}

// A page-local event emitter in the style of node's.
class EventEmitter {
  #listeners = Object.create(null)

  addListener(eventName, listener) {
    return this.on(eventName, listener)
  }

  removeListener(eventName, listener) {
    return this.off(eventName, listener)
  }

  on(eventName, listener) {
    ;(this.#listeners[eventName] ||= []).push(listener)
    return this
  }

  once(eventName, listener) {
    const wrapper = (arg) => {
      this.removeListener(eventName, wrapper)
      listener(arg)
    }
    return this.addListener(eventName, wrapper)
  }

  off(eventName, listener) {
    if (eventName in this.#listeners) {
      this.#listeners[eventName] = this.#listeners[eventName].filter((l) => l !== listener)
    }
    return this
  }

  removeAllListeners(eventName) {
    if (eventName) {
      delete this.#listeners[eventName]
    } else {
      this.#listeners = Object.create(null)
    }
    return this
  }

  emit(eventName, arg) {
    if (!(eventName in this.#listeners)) {
      return false
    }
    for (const listener of [...this.#listeners[eventName]]) {
      listener(arg)
    }
    return true
  }

  listenerCount(eventName) {
    return eventName in this.#listeners ? this.#listeners[eventName].length : 0
  }

  prependListener(eventName, listener) {
    ;(this.#listeners[eventName] ||= []).unshift(listener)
    return this
  }

  prependOnceListener(eventName, listener) {
    const wrapper = (arg) => {
      this.removeListener(eventName, wrapper)
      listener(arg)
    }
    return this.prependListener(eventName, wrapper)
  }
}

class Child {
  constructor(pid) {
    this.pid = pid
  }

  async write(data) {
    return invoke('plugin:shell|stdin_write', { pid: this.pid, buffer: data })
  }

  async kill() {
    return invoke('plugin:shell|kill', { cmd: 'killChild', pid: this.pid })
  }
}

class Command extends EventEmitter {
  constructor(program, args = [], options) {
    super()
    this.program = program
    this.args = typeof args === 'string' ? [args] : args
    this.options = options || {}
    this.stdout = new EventEmitter()
    this.stderr = new EventEmitter()
  }

  static create(program, args = [], options) {
    return new Command(program, args, options)
  }

  static sidecar(program, args = [], options) {
    const command = new Command(program, args, options)
    command.options.sidecar = true
    return command
  }

  async spawn() {
    const onEvent = new Channel((event) => {
      switch (event.event) {
        case 'Error':
          this.emit('error', event.payload)
          break
        case 'Terminated':
          this.emit('close', event.payload)
          break
        case 'Stdout':
          this.stdout.emit('data', event.payload)
          break
        case 'Stderr':
          this.stderr.emit('data', event.payload)
          break
      }
    })
    return invoke('plugin:shell|spawn', {
      program: this.program,
      args: this.args,
      options: this.options,
      onEvent
    }).then((pid) => new Child(pid))
  }

  async execute() {
    return invoke('plugin:shell|execute', {
      program: this.program,
      args: this.args,
      options: this.options
    })
  }
}

const shell = namespace({ open, Command, Child, EventEmitter })
window.__TARNWELL_PLUGIN_SHELL__ = shell
Object.defineProperty(window.__TARNWELL__, 'shell', { value: shell })
