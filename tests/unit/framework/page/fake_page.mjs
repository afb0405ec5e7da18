// A small fake of the page for the page scripts: a fresh script context with fetch, the message
// channel, Headers, timers and the console, and the set-up scripts run in it.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import vm from 'node:vm'

export const pageDir = join(process.env.TARNWELL_SOURCE_DIR ?? new URL('../../../..', import.meta.url).pathname,
  'framework', 'page')
export const read = (name) => readFileSync(join(pageDir, name), 'utf8')
export const KEY = 'k3Y.-:+=^!/*?&<>()[]'
export const isTypeError = (e) => e?.name === 'TypeError'

// The custom-protocol URL forms of the platform traits (framework/platform/traits.cpp).
export const LINUX_PROTOCOL_URL = ['', '://localhost/']
export const WINDOWS_PROTOCOL_URL = ['http://', '.localhost/']
export const renderCore = ([before, after]) => read('core.js')
  .replaceAll('__TEMPLATE_protocol_url_before_name__', JSON.stringify(before))
  .replaceAll('__TEMPLATE_protocol_url_after_name__', JSON.stringify(after))

// The same substitutions as framework/page/page_scripts.cpp.
export function setupScripts({ subdomain = false } = {}) {
  const sender = read('sender.js')
    .replaceAll('__TEMPLATE_call_key__', JSON.stringify(KEY))
    .replaceAll('__RAW_body_encoder__', read('body_encoder.js'))
  const metadata = read('metadata.js')
    .replaceAll('__TEMPLATE_window_label__', '"main"')
    .replaceAll('__TEMPLATE_webview_label__', '"main"')
  const pattern = read('pattern.js').replaceAll('__TEMPLATE_pattern__', '{"pattern":"brownfield"}')
  const core = renderCore(subdomain ? WINDOWS_PROTOCOL_URL : LINUX_PROTOCOL_URL)
  const init = ';(function () {\n' + pattern + '\n' + read('dispatcher.js') + '\n' + core + '\n' + read('event_initialisation.js') + '\n})()\n'
  return [read('message_channel_webkit.js'), read('bootstrap.js'), sender, metadata, init]
}

export function fakeResponse({ status = 200, headers = {}, body = '' }) {
  const lower = Object.fromEntries(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), v]))
  return {
    status,
    headers: { get: (name) => lower[name.toLowerCase()] ?? null },
    json: async () => JSON.parse(body),
    text: async () => body,
    arrayBuffer: async () => new TextEncoder().encode(body).buffer
  }
}

// A page with the set-up scripts in place. `respond(request)` answers each fetch.
export function makePage({ respond = () => fakeResponse({}), subdomain = false } = {}) {
  const fetches = []
  const posted = []
  const warnings = []
  const errors = []
  let nextId = 1000
  const sandbox = {
    console: {
      log() {},
      warn: (...args) => warnings.push(args),
      error: (...args) => errors.push(args)
    },
    Headers,
    setInterval,
    clearInterval,
    crypto: {
      getRandomValues(array) {
        for (let i = 0; i < array.length; i++) array[i] = nextId++
        return array
      }
    },
    webkit: { messageHandlers: { bridge: { postMessage: (text) => posted.push(text) } } }
  }
  sandbox.fetch = async (url, init) => {
    // As fetch's own reading of its options does: members that are not there come from the chain.
    void [init.signal, init.mode, init.credentials, init.cache, init.redirect, init.window]
    fetches.push({ url, init })
    return respond({ url, init })
  }
  const context = vm.createContext(sandbox)
  vm.runInContext('var window = globalThis', context)
  for (const script of setupScripts({ subdomain })) {
    vm.runInContext(script, context)
  }
  const run = (code) => vm.runInContext(code, context)
  return { context, run, fetches, posted, warnings, errors, internals: run('window.__TARNWELL_INTERNALS__') }
}

export const tick = () => new Promise((resolve) => setImmediate(resolve))
export async function settle() {
  for (let i = 0; i < 10; i++) await tick()
}
