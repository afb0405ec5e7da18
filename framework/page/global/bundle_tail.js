  return {
    app,
    core,
    dpi,
    event,
    image,
    menu,
    mocks,
    path,
    tray,
    webview,
    webviewWindow,
    window: windowNamespace
  }
})()
window.__TARNWELL__ = __TARNWELL_BUNDLE__
