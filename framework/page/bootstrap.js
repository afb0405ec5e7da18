// Page flag and page internals object. Both are read-only properties of window so that page code
// can neither replace nor delete them; a second run keeps the object that is already there.
;(function () {
  Object.defineProperty(window, 'isTarnwell', { value: true })
  if (!('__TARNWELL_INTERNALS__' in window)) {
    Object.defineProperty(window, '__TARNWELL_INTERNALS__', { value: { plugins: {} } })
  }
})()
