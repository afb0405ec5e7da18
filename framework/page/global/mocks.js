// mocks: stand-ins for the bridge, for page code tested without the set-up scripts. They replace
// members by plain assignment, so in a prepared page, where those members are read-only, strict
// mode makes each of them throw a TypeError.
function mockIPC(cb) {
  const internals = window.__TARNWELL_INTERNALS__
  const callbacks = new Map()
  let nextId = 1
  internals.invoke = async function (cmd, args = {}) {
    return cb(cmd, args)
  }
  internals.transformCallback = function (callback, once = false) {
    const id = nextId++
    callbacks.set(id, (data) => {
      if (once) {
        callbacks.delete(id)
      }
      return callback && callback(data)
    })
    return id
  }
  internals.unregisterCallback = function (id) {
    callbacks.delete(id)
  }
  internals.runCallback = function (id, data) {
    const callback = callbacks.get(id)
    return callback ? callback(data) : undefined
  }
  internals.callbacks = callbacks
  window.__TARNWELL_EVENT_INTERNALS__.unregisterListener = function () {}
}

function mockWindows(current) {
  window.__TARNWELL_INTERNALS__.metadata = {
    currentWindow: { label: current },
    currentWebview: { windowLabel: current, label: current }
  }
}

function mockConvertFileSrc(osName) {
  window.__TARNWELL_INTERNALS__.convertFileSrc = function (filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath)
    return osName === 'windows' || osName === 'android'
      ? `http://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`
  }
}

function clearMocks() {
  const internals = window.__TARNWELL_INTERNALS__
  if (typeof internals !== 'object') {
    return
  }
  delete internals.invoke
  delete internals.transformCallback
  delete internals.unregisterCallback
  delete internals.runCallback
  delete internals.callbacks
  delete internals.convertFileSrc
  delete internals.metadata
  if (typeof window.__TARNWELL_EVENT_INTERNALS__ === 'object') {
    delete window.__TARNWELL_EVENT_INTERNALS__.unregisterListener
  }
}

const mocks = namespace({ clearMocks, mockConvertFileSrc, mockIPC, mockWindows })
