// Drag regions: a left press on an element marked with data-tarnwell-drag-region moves the window,
// a double press toggles maximisation. Controls inside a region keep their own presses.
;(function () {
  const osName = __TEMPLATE_os_name__
  const ATTRIBUTE = 'data-tarnwell-drag-region'
  const CLICKABLE_TAGS = ['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']
  const CLICKABLE_ROLES = ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']

  function isClickable(element) {
    if (CLICKABLE_TAGS.includes(element.tagName)) {
      return true
    }
    const editable = element.getAttribute('contenteditable')
    if (editable !== null && editable !== 'false') {
      return true
    }
    const tabindex = element.getAttribute('tabindex')
    if (tabindex !== null && tabindex !== '-1') {
      return true
    }
    const role = element.getAttribute('role')
    return role !== null && CLICKABLE_ROLES.includes(role)
  }

  function startsDrag(event) {
    const path = event.composedPath()
    for (const node of path) {
      if (!(node instanceof HTMLElement)) {
        continue
      }
      const value = node.getAttribute(ATTRIBUTE)
      if (value === null) {
        if (isClickable(node)) {
          return false
        }
        continue
      }
      if (value === 'false') {
        return false
      }
      if (value === 'deep') {
        return true
      }
      if (value === '' || value === 'true') {
        return node === path[0]
      }
    }
    return false
  }

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) {
      return
    }
    if (!startsDrag(event)) {
      return
    }
    event.preventDefault()
    event.stopImmediatePropagation()
    const invoke = window.__TARNWELL_INTERNALS__.invoke
    if (event.detail === 1) {
      invoke('plugin:window|start_dragging')
    } else if (osName === 'macos') {
      // That system maximises when the second press is released.
      window.addEventListener('mouseup', () => invoke('plugin:window|internal_toggle_maximize'), {
        once: true
      })
    } else {
      invoke('plugin:window|internal_toggle_maximize')
    }
  })
})()
