// Labels of the window and the web view that this document lives in.
Object.defineProperty(window.__TARNWELL_INTERNALS__, 'metadata', {
  value: {
    currentWindow: { label: __TEMPLATE_window_label__ },
    currentWebview: { label: __TEMPLATE_webview_label__ }
  }
})
