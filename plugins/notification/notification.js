// The web Notification interface over the notification plugin. The native side always grants
// permission; the page reads "denied" after load until it has asked for it.
;(function () {
  const invoke = window.__TARNWELL_INTERNALS__.invoke
  // The plugin writes true here on the systems where the load step must not ask the native side.
  const windowsPlaceholder = __TEMPLATE_windows_placeholder__
  let permissionState = 'default'

  function Notification(title, options) {
    const o = options || {}
    Object.assign(o, { title })
    if (Object(o) === o) {
      Object.freeze(o)
    }
    invoke('plugin:notification|notify', { options: o })
  }

  Notification.requestPermission = function () {
    return invoke('plugin:notification|request_permission').then((answer) => {
      permissionState = answer === 'prompt' || answer === 'prompt-with-rationale' ? 'default' : answer
      return answer
    })
  }

  Object.defineProperty(Notification, 'permission', {
    enumerable: true,
    get: () => permissionState,
    set: () => {
      throw new Error('Readonly property')
    }
  })

  window.Notification = Notification

  function settle(granted) {
    permissionState = granted === null ? 'default' : granted === true ? 'granted' : 'denied'
  }
  if (permissionState !== 'default' || windowsPlaceholder) {
    settle(permissionState === 'granted')
  } else {
    invoke('plugin:notification|is_permission_granted').then(settle)
  }
})()
