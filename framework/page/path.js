// The platform's path separator and list delimiter for the page's path helpers.
Object.defineProperty(window.__TARNWELL_INTERNALS__.plugins, 'path', {
  value: { sep: __TEMPLATE_separator__, delimiter: __TEMPLATE_delimiter__ }
})
