// The global scripts (the global API object and the plugins' namespaces), as the build joined
// them, in the fake page after the set-up scripts. Run with `node --test`.
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { test } from 'node:test'

import { fakeResponse, isTypeError, makePage, read, settle } from './fake_page.mjs'

const sourceDir = process.env.TARNWELL_SOURCE_DIR ?? new URL('../../../..', import.meta.url).pathname
const globalDir = join(process.env.TARNWELL_BINARY_DIR ?? join(sourceDir, 'build'), 'generated', 'global')
const SCRIPTS = ['bundle', 'autostart', 'notification', 'process', 'shell', 'updater']
const globalScript = (name) => readFileSync(join(globalDir, name + '.js'), 'utf8')
const MEMBERS = JSON.parse(readFileSync(join(sourceDir, 'tests', 'support', 'global_api_members.json'), 'utf8'))
const PLUGINS = ['autostart', 'notification', 'process', 'shell', 'updater']

// A prepared page whose calls are answered by `answer(cmd, payload)`: {ok: value} or {error: text}.
function apiPage({ answer = () => ({ ok: null }), bundle = true } = {}) {
  const calls = []
  const page = makePage({
    respond: ({ url, init }) => {
      const cmd = decodeURIComponent(url.slice('ipc://localhost/'.length))
      const payload = JSON.parse(init.body)
      calls.push({ cmd, payload })
      const reply = answer(cmd, payload)
      const ok = 'ok' in reply
      return fakeResponse({
        headers: { 'Bridge-Reply-Status': ok ? 'ok' : 'error', 'Content-Type': 'application/json' },
        body: JSON.stringify(ok ? reply.ok : reply.error)
      })
    }
  })
  page.run(read('path.js').replaceAll('__TEMPLATE_separator__', '"/"').replaceAll('__TEMPLATE_delimiter__', '":"'))
  page.run(read('event_internals.js'))
  page.globalsBefore = page.run('Object.getOwnPropertyNames(globalThis)')
  for (const name of bundle ? SCRIPTS : SCRIPTS.slice(1)) page.run(globalScript(name))
  page.calls = calls
  page.api = page.run('window.__TARNWELL__')
  return page
}

const kindOf = `(namespace, name) => {
  const d = Object.getOwnPropertyDescriptor(namespace, name)
  if (d.get) return d.get.call(namespace) !== null && typeof d.get.call(namespace) === 'object' ? 'enum' : 'getter'
  const v = d.value
  if (typeof v === 'function') return /^class\\b/.test(Function.prototype.toString.call(v)) ? 'class' : 'function'
  return typeof v
}`

test('every namespace holds exactly its members, each of the right kind', () => {
  const page = apiPage()
  const actual = page.run(`(() => {
    const kindOf = ${kindOf}
    const out = {}
    for (const name of Object.getOwnPropertyNames(window.__TARNWELL__)) {
      const namespace = window.__TARNWELL__[name]
      out[name] = Object.fromEntries(Object.getOwnPropertyNames(namespace).map((m) => [m, kindOf(namespace, m)]))
    }
    return JSON.stringify(out)
  })()`)
  const expected = { ...MEMBERS }
  delete expected._comment
  assert.deepEqual(JSON.parse(actual), expected)
})

test('the namespaces are frozen, without prototype, and the plugin properties stay put', () => {
  const page = apiPage()
  for (const name of Object.keys(MEMBERS).filter((n) => n !== '_comment')) {
    const namespace = page.api[name]
    assert.equal(Object.isFrozen(namespace), true, name)
    assert.equal(Object.getPrototypeOf(namespace), null, name)
  }
  assert.throws(() => page.run('"use strict"; window.__TARNWELL__.app.getName = null'), isTypeError)
  for (const name of PLUGINS) {
    const descriptor = Object.getOwnPropertyDescriptor(page.api, name)
    assert.deepEqual([descriptor.writable, descriptor.enumerable, descriptor.configurable], [false, false, false], name)
    assert.throws(() => page.run(`"use strict"; window.__TARNWELL__.${name} = {}`), isTypeError, name)
    assert.throws(() => page.run(`"use strict"; delete window.__TARNWELL__.${name}`), isTypeError, name)
    assert.equal(page.run(`window.__TARNWELL_PLUGIN_${name.toUpperCase()}__`), page.api[name], name)
  }
  // The bundle's own property is a plain, writable one, and its namespace variable stays.
  assert.equal(Object.getOwnPropertyDescriptor(page.context, '__TARNWELL__').writable, true)
  assert.equal(page.run('__TARNWELL_BUNDLE__'), page.api)
})

test('without the bundle the plugin scripts define nothing', () => {
  const page = apiPage({ bundle: false })
  assert.deepEqual(page.run('Object.getOwnPropertyNames(globalThis)'), page.globalsBefore)
  assert.equal(page.calls.length, 0)
})

test('the mocks throw a TypeError in a prepared page and change nothing', () => {
  const page = apiPage()
  const invoke = page.internals.invoke
  for (const call of ['mockIPC(() => 1)', 'mockWindows("other")', 'mockConvertFileSrc("linux")', 'clearMocks()']) {
    assert.throws(() => page.run(`window.__TARNWELL__.mocks.${call}`), isTypeError, call)
  }
  assert.equal(page.internals.invoke, invoke)
  assert.equal(page.internals.metadata.currentWindow.label, 'main')
})

// Member calls and the command key and arguments each sends.
const CALLS = [
  ['app.getName()', 'plugin:app|name', {}],
  ['app.getToolkitVersion()', 'plugin:app|toolkit_version', {}],
  ['app.setTheme("dark")', 'plugin:app|set_app_theme', { theme: 'dark' }],
  ['app.removeDataStore("u")', 'plugin:app|remove_data_store', { uuid: 'u' }],
  ['core.checkPermissions("x")', 'plugin:x|check_permissions', {}],
  ['event.emit("e", 1)', 'plugin:event|emit', { event: 'e', payload: 1 }],
  ['event.emitTo("main", "e", 2)', 'plugin:event|emit_to', { target: { kind: 'AnyLabel', label: 'main' }, event: 'e', payload: 2 }],
  ['event.emitTo({ kind: "App" }, "e")', 'plugin:event|emit_to', { target: { kind: 'App' }, event: 'e' }],
  ['path.appLogDir()', 'plugin:path|resolve_directory', { directory: 17 }],
  ['path.templateDir()', 'plugin:path|resolve_directory', { directory: 23 }],
  ['path.resolveResource("r")', 'plugin:path|resolve_directory', { directory: 11, path: 'r' }],
  ['path.join("a", "b")', 'plugin:path|join', { paths: ['a', 'b'] }],
  ['path.basename("a.txt", ".txt")', 'plugin:path|basename', { path: 'a.txt', ext: '.txt' }],
  ['image.Image.new([1, 2, 3, 4], 1, 1)', 'plugin:image|new', { rgba: [1, 2, 3, 4], width: 1, height: 1 }],
  ['window.getCurrentWindow().setTitle("t")', 'plugin:window|set_title', { label: 'main', value: 't' }],
  ['window.getCurrentWindow().innerSize()', 'plugin:window|inner_size', { label: 'main' }],
  ['window.getCurrentWindow().isAlwaysOnTop()', 'plugin:window|is_always_on_top', { label: 'main' }],
  ['window.getCurrentWindow().clearEffects()', 'plugin:window|set_effects', { label: 'main', value: null }],
  ['window.getCurrentWindow().setBackgroundColor("#fff")', 'plugin:window|set_background_color', { color: '#fff' }],
  ['window.getCurrentWindow().setSize(new window.__TARNWELL__.dpi.LogicalSize(3, 4))', 'plugin:window|set_size', { label: 'main', value: { Logical: { width: 3, height: 4 } } }],
  ['window.getCurrentWindow().setSizeConstraints({ minWidth: 1 })', 'plugin:window|set_size_constraints', { label: 'main', value: { minWidth: 1 } }],
  ['window.monitorFromPoint(1, 2)', 'plugin:window|monitor_from_point', { x: 1, y: 2 }],
  ['webview.getCurrentWebview().setZoom(2)', 'plugin:webview|set_webview_zoom', { label: 'main', value: 2 }],
  ['webview.getCurrentWebview().clearAllBrowsingData()', 'plugin:webview|clear_all_browsing_data', {}],
  ['tray.TrayIcon.removeById("t")', 'plugin:tray|remove_by_id', { id: 't' }],
  ['notification.channels()', 'plugin:notification|listChannels', {}],
  ['notification.removeChannel("c")', 'plugin:notification|delete_channel', { id: 'c' }],
  ['process.exit()', 'plugin:process|exit', { code: 0 }],
  ['process.relaunch()', 'plugin:process|restart', {}],
  ['shell.open("https://x/")', 'plugin:shell|open', { path: 'https://x/' }],
  ['shell.open("https://x/", "start")', 'plugin:shell|open', { path: 'https://x/', with: 'start' }],
  ['shell.Command.create("p", "a").execute()', 'plugin:shell|execute', { program: 'p', args: ['a'], options: {} }],
  ['autostart.isEnabled()', 'plugin:autostart|is_enabled', {}],
  ['updater.check({ headers: { A: "1" } })', 'plugin:updater|check', { headers: [['a', '1']] }]
]

test('each member sends its command key and arguments', async () => {
  const page = apiPage({ answer: (cmd) => ({ ok: cmd === 'plugin:window|inner_size' ? { width: 1, height: 1 } : null }) })
  for (const [expression, cmd, payload] of CALLS) {
    page.calls.length = 0
    await page.run(`window.__TARNWELL__.${expression}`)
    await settle()
    assert.deepEqual(page.calls, [{ cmd, payload }], expression)
  }
})

test('a menu item action and nested items travel as channels and pairs', async () => {
  const page = apiPage({ answer: (cmd) => ({ ok: cmd === 'plugin:menu|new' ? [7, 'id7'] : null }) })
  await page.run(`(async () => {
    const { Menu, MenuItem } = window.__TARNWELL__.menu
    const item = await MenuItem.new({ text: 'a', action: () => {} })
    await Menu.new({ items: [item, { text: 'b', action: () => {} }] })
  })()`)
  const [item, menu] = page.calls
  assert.equal(item.payload.kind, 'MenuItem')
  assert.deepEqual(item.payload.options, { text: 'a' })
  assert.match(item.payload.handler, /^__CHANNEL__:\d+$/)
  assert.deepEqual(menu.payload.options.items[0], [7, 'MenuItem'])
  assert.equal(menu.payload.options.items[1].text, 'b')
  assert.match(menu.payload.options.items[1].handler, /^__CHANNEL__:\d+$/)
})

test('listen sends its target, once fires once and unlistens', async () => {
  const page = apiPage({ answer: (cmd) => ({ ok: cmd === 'plugin:event|listen' ? 5 : null }) })
  await page.run('window.__TARNWELL__.event.listen("e", () => {}, { target: "main" })')
  await page.run('window.__TARNWELL__.event.listen("e", () => {})')
  assert.deepEqual(page.calls.map((c) => c.payload.target), [{ kind: 'AnyLabel', label: 'main' }, { kind: 'Any' }])
  page.calls.length = 0
  page.run('window.count = 0')
  await page.run('window.__TARNWELL__.event.once("o", () => { window.count += 1 })')
  const handler = page.calls[0].payload.handler
  page.run(`Object.defineProperty(window, '__internal_unstable_listeners_object_id__', { value: { o: { 5: { target: {}, handlerId: ${handler} } } } })`)
  page.run('window.__internal_unstable_listeners_function_id__({ event: "o", payload: 1 }, [5])')
  page.run('window.__internal_unstable_listeners_function_id__({ event: "o", payload: 2 }, [5])')
  await settle()
  assert.equal(page.run('window.count'), 1)
  assert.deepEqual(page.calls[1], { cmd: 'plugin:event|unlisten', payload: { event: 'o', eventId: 5 } })
})

test('a refused call rejects with the refusal and skips the post-processing', async () => {
  const page = apiPage({ answer: (cmd) => ({ error: `Command ${cmd} not allowed by ACL` }) })
  await assert.rejects(page.run('window.__TARNWELL__.image.Image.fromPath("p")'),
    (e) => e === 'Command plugin:image|from_path not allowed by ACL')
})

test('synchronous members make no call', () => {
  const page = apiPage()
  assert.equal(page.run('window.__TARNWELL__.path.sep() + window.__TARNWELL__.path.delimiter()'), '/:')
  assert.equal(page.run('window.__TARNWELL__.window.getCurrentWindow().label'), 'main')
  assert.equal(page.run('window.__TARNWELL__.webview.getCurrentWebview().label'), 'main')
  assert.equal(page.run('window.__TARNWELL__.webviewWindow.getCurrentWebviewWindow().label'), 'main')
  assert.equal(page.run('window.__TARNWELL__.core.isTarnwell()'), true)
  assert.equal(page.run('window.__TARNWELL__.image.transformImage(null)'), null)
  assert.equal(page.calls.length, 0)
})

test('a new Window without skip asks for creation and announces the refusal in the page', async () => {
  const page = apiPage({ answer: (cmd) => ({ error: `Command ${cmd} not allowed by ACL` }) })
  page.run('window.seen = []; new window.__TARNWELL__.window.Window("other", { skip: true })')
  assert.equal(page.calls.length, 0)
  page.run(`const w = new window.__TARNWELL__.window.Window("other", { title: "x" })
    w.once("tarnwell://error", (e) => window.seen.push(e.payload))`)
  await settle()
  assert.deepEqual(page.calls, [{ cmd: 'plugin:window|create', payload: { options: { title: 'x', label: 'other' } } }])
  assert.deepEqual(JSON.parse(page.run('JSON.stringify(window.seen)')), ['Command plugin:window|create not allowed by ACL'])
})

test('schedules and the updater install guard need no call', async () => {
  const page = apiPage()
  assert.deepEqual(JSON.parse(page.run('JSON.stringify(window.__TARNWELL__.notification.Schedule.every("day", 2))')),
    { every: { interval: 'day', count: 2, allowWhileIdle: false } })
  await assert.rejects(page.run('new window.__TARNWELL__.updater.Update({ rid: 1 }).install()'),
    (e) => e instanceof page.run('Error') && e.message === 'Update.install called before Update.download')
  assert.equal(page.calls.length, 0)
})

test('one drag-drop handler gets the four file-drag events with their types', async () => {
  let nextEventId = 0
  const page = apiPage({ answer: (cmd) => ({ ok: cmd === 'plugin:event|listen' ? nextEventId++ : null }) })
  page.run('window.drags = []')
  await page.run('window.__TARNWELL__.window.getCurrentWindow().onDragDropEvent((e) => window.drags.push(e.payload))')
  assert.deepEqual(page.calls.map((c) => [c.payload.event, c.payload.target]), [
    ['tarnwell://drag-enter', { kind: 'Window', label: 'main' }],
    ['tarnwell://drag-over', { kind: 'Window', label: 'main' }],
    ['tarnwell://drag-drop', { kind: 'Window', label: 'main' }],
    ['tarnwell://drag-leave', { kind: 'Window', label: 'main' }]
  ])
  page.run(`Object.defineProperty(window, '__internal_unstable_listeners_object_id__', { value: {
    'tarnwell://drag-drop': { 2: { target: {}, handlerId: ${page.calls[2].payload.handler} } } } })`)
  page.run('window.__internal_unstable_listeners_function_id__({ event: "tarnwell://drag-drop", payload: { paths: ["/f"], position: { x: 1, y: 2 } } }, [2])')
  assert.equal(page.run('JSON.stringify(window.drags)'), '[{"type":"drop","paths":["/f"],"position":{"x":1,"y":2}}]')
  assert.equal(page.run('window.drags[0].position.type'), 'Physical')
})
