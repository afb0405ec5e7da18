// Links that ask for a new window open in the user's own programs: a click inside an "a" with
// target "_blank" and a web, mail or telephone address goes to the shell's open command instead of
// the web view. Everything else is left to the web view.
;(function () {
  const SCHEMES = ['http://', 'https://', 'mailto:', 'tel:']

  function onClick(event) {
    let element = event.target
    while (element && !element.matches('a')) {
      element = element.parentElement
    }
    if (!element) {
      return
    }
    const href = element.href
    const opensOutside = href !== '' && SCHEMES.some((scheme) => href.startsWith(scheme))
    if (opensOutside && element.target === '_blank') {
      window.__TARNWELL_INTERNALS__.invoke('plugin:shell|open', { path: href })
      event.preventDefault()
    }
  }

  function install() {
    const body = document.querySelector('body')
    if (body) {
      body.addEventListener('click', onClick)
    }
  }

  if (document.readyState === 'complete' || document.readyState === 'interactive') {
    install()
  } else {
    window.addEventListener('DOMContentLoaded', install, true)
  }
})()
