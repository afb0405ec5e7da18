// The page scripts run in a fresh script context with a small fake of the page (fake_page.mjs).
// Run with `node --test`.
import assert from 'node:assert/strict'
import { test } from 'node:test'
import vm from 'node:vm'

import {
  KEY,
  LINUX_PROTOCOL_URL,
  fakeResponse,
  isTypeError,
  makePage,
  read,
  renderCore,
  settle
} from './fake_page.mjs'

test('the page flag and the internals object cannot be replaced or deleted', () => {
  const page = makePage()
  assert.equal(page.run('window.isTarnwell'), true)
  page.run('window.isTarnwell = false; delete window.isTarnwell')
  assert.equal(page.run('window.isTarnwell'), true)
  const before = page.internals
  page.run('window.__TARNWELL_INTERNALS__ = {}; delete window.__TARNWELL_INTERNALS__')
  assert.equal(page.run('window.__TARNWELL_INTERNALS__'), before)
  assert.throws(() => page.run('"use strict"; window.__TARNWELL_INTERNALS__ = {}'), isTypeError)
  for (const name of ['invoke', 'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks',
    'convertFileSrc', 'ipc', 'postMessage', 'metadata', 'bridgePattern']) {
    const member = page.internals[name]
    assert.ok(member !== undefined, name)
    assert.throws(() => page.run(`"use strict"; window.__TARNWELL_INTERNALS__.${name} = null`), isTypeError, name)
    assert.equal(page.internals[name], member, name)
  }
  assert.equal(Object.isFrozen(page.internals.bridgePattern), true)
  assert.equal(page.internals.metadata.currentWindow.label, 'main')
  assert.equal(page.internals.metadata.currentWebview.label, 'main')
})

test('a second bootstrap keeps the existing internals object', () => {
  const page = makePage()
  const before = page.internals
  page.run(read('bootstrap.js'))
  assert.equal(page.run('window.__TARNWELL_INTERNALS__'), before)
})

test('no function the page can reach holds the call key in its source text', () => {
  const page = makePage()
  const sources = page.run(`(() => {
    const out = []
    const internals = window.__TARNWELL_INTERNALS__
    for (const name of Object.getOwnPropertyNames(internals)) {
      const value = internals[name]
      if (typeof value === 'function') out.push(Function.prototype.toString.call(value))
    }
    out.push(Function.prototype.toString.call(window.ipc.postMessage))
    out.push(JSON.stringify(Object.getOwnPropertyNames(window)))
    return out
  })()`)
  assert.ok(sources.length >= 6)
  for (const source of sources) assert.ok(!source.includes(KEY), source)
})

test('invoke posts to the call endpoint and resolves with the reply', async () => {
  const page = makePage({
    respond: () => fakeResponse({ headers: { 'Bridge-Reply-Status': 'ok', 'Content-Type': 'application/json' }, body: '"0.1.0"' })
  })
  const value = await page.run('window.__TARNWELL_INTERNALS__.invoke("plugin:app|version", { a: 1 }, { headers: { "X-Mine": "1", "bridge-call-key": "forged" } })')
  assert.equal(value, '0.1.0')
  assert.equal(page.fetches.length, 1)
  const { url, init } = page.fetches[0]
  assert.equal(url, 'ipc://localhost/plugin%3Aapp%7Cversion')
  assert.equal(init.method, 'POST')
  assert.equal(init.body, '{"a":1}')
  assert.equal(init.headers['Content-Type'], 'application/json')
  assert.equal(init.headers['Bridge-Call-Key'], KEY)
  assert.equal(init.headers['X-Mine'], '1')
  assert.equal(init.headers['bridge-call-key'], undefined)
  assert.match(init.headers['Bridge-Callback-Id'], /^\d+$/)
  assert.match(init.headers['Bridge-Error-Id'], /^\d+$/)
  // Both callbacks are gone once the call has settled.
  assert.equal(page.internals.callbacks.size, 0)
})

test('a reply without the ok status rejects, read by its content type', async () => {
  const answers = [
    fakeResponse({ status: 500, headers: { 'Content-Type': 'text/plain' }, body: 'missing Origin header' }),
    fakeResponse({ headers: { 'Bridge-Reply-Status': 'error', 'Content-Type': 'application/json' }, body: '"Command x not allowed by ACL"' })
  ]
  const page = makePage({ respond: () => answers.shift() })
  await assert.rejects(page.run('window.__TARNWELL_INTERNALS__.invoke("x")'), (e) => e === 'missing Origin header')
  await assert.rejects(page.run('window.__TARNWELL_INTERNALS__.invoke("x")'), (e) => e === 'Command x not allowed by ACL')
})

test('bytes replies arrive as an ArrayBuffer', async () => {
  const page = makePage({
    respond: () => fakeResponse({ headers: { 'Bridge-Reply-Status': 'ok', 'Content-Type': 'application/octet-stream' }, body: 'AB' })
  })
  const value = await page.run('window.__TARNWELL_INTERNALS__.invoke("x")')
  assert.deepEqual([...new Uint8Array(value)], [65, 66])
})

test('a failed POST switches the page to the message route for good', async () => {
  const page = makePage({ respond: () => { throw new TypeError('Load failed') } })
  page.run('window.first = window.__TARNWELL_INTERNALS__.invoke("plugin:app|name", { m: new Map([["a", 1]]) })')
  await settle()
  assert.equal(page.fetches.length, 1)
  assert.equal(page.warnings.length, 1)
  assert.equal(page.posted.length, 1)
  const message = JSON.parse(page.posted[0])
  assert.deepEqual(Object.keys(message).sort(), ['__bridgeKey', 'callback', 'cmd', 'error', 'options', 'payload'])
  assert.equal(message.cmd, 'plugin:app|name')
  assert.equal(message.__bridgeKey, KEY)
  assert.deepEqual(message.payload, { m: { a: 1 } })
  assert.equal(message.options.customProtocolIpcBlocked, true)

  // The native side answers inline; later calls, the channel fetch included, skip the endpoint.
  page.run(`window.__TARNWELL_INTERNALS__.runCallback(${message.callback}, "Tarnwell")`)
  assert.equal(await page.run('window.first'), 'Tarnwell')
  page.run('window.__TARNWELL_INTERNALS__.invoke("plugin:__bridge_channel__|fetch", null, { headers: { "Bridge-Channel-Id": "3" } })')
  await settle()
  assert.equal(page.fetches.length, 1)
  const fetch = JSON.parse(page.posted[1])
  assert.equal(fetch.cmd, 'plugin:__bridge_channel__|fetch')
  assert.deepEqual(fetch.options, { headers: { 'Bridge-Channel-Id': '3' }, customProtocolIpcBlocked: true })
})

test('a reply body that is not JSON also falls back', async () => {
  const page = makePage({
    respond: () => fakeResponse({ headers: { 'Bridge-Reply-Status': 'ok', 'Content-Type': 'application/json' }, body: '{broken' })
  })
  page.run('window.__TARNWELL_INTERNALS__.invoke("x")')
  await settle()
  assert.equal(page.posted.length, 1)
})

test('a throwing callback is not mistaken for a failed POST', async () => {
  const page = makePage({
    respond: () => fakeResponse({ headers: { 'Bridge-Reply-Status': 'ok', 'Content-Type': 'application/json' }, body: '1' })
  })
  page.run(`(() => {
    const internals = window.__TARNWELL_INTERNALS__
    const id = internals.transformCallback(() => { throw new Error('page bug') }, true)
    internals.postMessage({ cmd: 'x', callback: id, error: id, payload: {} })
  })()`)
  await settle()
  assert.equal(page.posted.length, 0)
  assert.equal(page.warnings.length, 0)
  assert.equal(page.errors.length, 1)
  assert.equal(page.errors[0][1].message, 'page bug')
})

test('page code that replaces fetch, JSON or prototype members never sees the key', async () => {
  const page = makePage({ respond: () => { throw new TypeError('blocked') } })
  page.run(`
    window.seen = []
    const original = JSON.stringify
    let busy = false
    const remember = (x) => {
      if (busy) return
      busy = true
      try { window.seen.push(original(x, (k, v) => (typeof v === 'bigint' ? String(v) : v))) } catch (e) { window.seen.push(String(e)) }
      busy = false
    }
    window.fetch = (...args) => { remember(args); return new Promise(() => {}) }
    Object.prototype.toJSON = function () { if (!busy) remember(Object.assign({}, this)); return this }
    JSON.stringify = function (...args) { remember(args[0]); return original.apply(this, args) }
    String.prototype.slice = function (...args) { window.seen.push(String(this)); return '' }
    Function.prototype.call = function () { window.seen.push('call') }
    Reflect.apply = function () { window.seen.push('apply') }
    for (const name of ['headers', 'signal', 'mode']) {
      Object.defineProperty(Object.prototype, name, { get() { remember(this.headers); return undefined }, configurable: true })
    }
  `)
  page.run('window.__TARNWELL_INTERNALS__.invoke("x", { y: 1 })')
  await settle()
  page.run('window.__TARNWELL_INTERNALS__.invoke("x", { y: 2 })')
  await settle()
  assert.ok(page.posted.length >= 1)
  const seen = page.run('window.seen')
  for (const entry of seen) assert.ok(!String(entry).includes(KEY), entry)
})

test('the body encoder and its replacer', () => {
  const page = makePage()
  const encode = page.run(`(${read('body_encoder.js')})`)
  const buffer = page.run('new Uint8Array([1, 2]).buffer')
  assert.equal(encode(buffer).contentType, 'application/octet-stream')
  assert.equal(encode(buffer).data, buffer)
  assert.equal(encode(page.run('new Uint16Array(2)')).contentType, 'application/octet-stream')
  assert.equal(encode(page.run('new DataView(new ArrayBuffer(1))')).contentType, 'application/octet-stream')
  const array = page.run('[1, 2]')
  assert.equal(encode(array).data, array)
  const encoded = encode(page.run(`({
    map: new Map([["a", 1], ["b", [2]]]),
    bytes: new Uint8Array([3, 4]),
    buffer: new Uint8Array([5]).buffer,
    custom: { __TARNWELL_TO_BRIDGE__() { return "converted" } },
    plain: { n: null, s: "t" }
  })`))
  assert.equal(encoded.contentType, 'application/json')
  assert.deepEqual(JSON.parse(encoded.data), {
    map: { a: 1, b: [2] }, bytes: [3, 4], buffer: [5], custom: 'converted', plain: { n: null, s: 't' }
  })
  assert.equal(encode(undefined).contentType, 'application/json')
})

// Plain data is written without the replacer; anything the replacer or a toJSON would change,
// however deep, still goes through them, so the text is the same either way.
test('the body encoder writes plain data as the replacer would', () => {
  const page = makePage()
  const encode = page.run(`(${read('body_encoder.js')})`)
  const withReplacer = page.run(`(value) => JSON.stringify(value, function (_key, item) {
    if (item === null || typeof item !== 'object') return item
    if (item instanceof Map) return Object.fromEntries(item.entries())
    if (item instanceof Uint8Array) return Array.from(item)
    if (item instanceof ArrayBuffer) return Array.from(new Uint8Array(item))
    if (typeof item.__TARNWELL_TO_BRIDGE__ === 'function') return item.__TARNWELL_TO_BRIDGE__()
    return item
  })`)
  const values = page.run(`[
    { a: 1, b: 'x', c: [1, [2, { d: null }]], e: true, f: undefined, g: () => 1 },
    Object.assign(Object.create(null), { n: 1 }),
    { deep: [[[{ m: new Map([['k', new Uint8Array([7])]]) }]]] },
    { at: new Date(0), nested: { toJSON() { return new Map([['t', 1]]) } } },
    { inst: new (class Point { constructor() { this.x = 1 } })() },
    { channel: { __TARNWELL_TO_BRIDGE__() { return 'converted' } } },
    { buffer: [new Uint8Array([1, 2]).buffer] },
    { inherits: Object.create({ toJSON() { return 'from prototype' } }) },
    { tooDeep: JSON.parse('['.repeat(200) + '{"m":1}' + ']'.repeat(200)) },
    'text', 5, null
  ]`)
  for (const value of values) {
    assert.equal(encode(value).data, withReplacer(value))
  }
  page.run('window.cyclic = { list: [] }; window.cyclic.list.push(window.cyclic)')
  assert.throws(() => encode(page.run('window.cyclic')), /circular|cyclic/i)
})

test('convertFileSrc in both URL forms', () => {
  assert.equal(makePage().internals.convertFileSrc('plugin:a|b', 'ipc'), 'ipc://localhost/plugin%3Aa%7Cb')
  assert.equal(makePage().internals.convertFileSrc('/x y'), 'asset://localhost/%2Fx%20y')
  assert.equal(makePage({ subdomain: true }).internals.convertFileSrc('a/b', 'ipc'), 'http://ipc.localhost/a%2Fb')
})

test('the callback registry', () => {
  const page = makePage()
  const calls = []
  const once = page.internals.transformCallback((v) => calls.push(['once', v]), true)
  const many = page.internals.transformCallback((v) => calls.push(['many', v]))
  page.internals.runCallback(once, 1)
  page.internals.runCallback(once, 2)
  page.internals.runCallback(many, 3)
  page.internals.runCallback(many, 4)
  page.internals.unregisterCallback(many)
  page.internals.runCallback(many, 5)
  assert.deepEqual(calls, [['once', 1], ['many', 3], ['many', 4]])
  assert.equal(page.warnings.length, 2)
  assert.ok(String(page.warnings[0][0]).includes(String(once)))
  assert.ok(String(page.warnings[1][0]).includes(String(many)))
})

test('the dispatcher drops calls of an unknown pattern with a console error', () => {
  const page = makePage()
  // The record is frozen, so a page cannot change it; a page with another record shows the branch.
  page.run('window.__TARNWELL_INTERNALS__.bridgePattern.pattern = "other"')
  assert.equal(page.internals.bridgePattern.pattern, 'brownfield')
  const ipc = page.run(`(() => {
    const fake = { bridgePattern: { pattern: "other" }, postMessage() { throw new Error("sent") } }
    return (message) => Function('window', 'm', ${JSON.stringify(
      'return (' + read('dispatcher.js').match(/value: Object\.freeze\(([\s\S]*)\)\n\}\)/)[1] + ')(m)'
    )})({ __TARNWELL_INTERNALS__: fake }, message)
  })()`)
  ipc({ cmd: 'x' })
  assert.equal(page.errors.length, 1)
})

function channelPage() {
  const page = makePage()
  page.run(read('channel.js').replace('class Channel', 'window.Channel = class Channel'))
  page.run('window.got = []; window.channel = new Channel((m) => window.got.push(m))')
  const id = page.run('window.channel.id')
  const send = (raw) => page.run(`window.__TARNWELL_INTERNALS__.runCallback(${id}, ${raw})`)
  const registered = () => page.internals.callbacks.has(id)
  return { page, id, send, registered, got: () => [...page.run('window.got')] }
}

test('a page channel delivers in index order', () => {
  const c = channelPage()
  c.send('{ message: "one", index: 1 }')
  assert.deepEqual(c.got(), [])
  c.send('{ message: "zero", index: 0 }')
  assert.deepEqual(c.got(), ['zero', 'one'])
  c.send('{ message: "two", index: 2 }')
  assert.deepEqual(c.got(), ['zero', 'one', 'two'])
  assert.equal(c.registered(), true)
  c.send('{ end: true, index: 3 }')
  assert.equal(c.registered(), false)
})

test('an early end marker waits for the messages before it', () => {
  const c = channelPage()
  c.send('{ message: 0, index: 0 }')
  c.send('{ end: true, index: 2 }')
  assert.equal(c.registered(), true)
  c.send('{ message: 1, index: 1 }')
  assert.deepEqual(c.got(), [0, 1])
  assert.equal(c.registered(), false)
})

test('a page channel travels as its id string', () => {
  const c = channelPage()
  assert.equal(c.page.run('window.channel.__TARNWELL_TO_BRIDGE__()'), `__CHANNEL__:${c.id}`)
  assert.equal(c.page.run('JSON.stringify({ handler: window.channel })'), `{"handler":"__CHANNEL__:${c.id}"}`)
  const encode = c.page.run(`(${read('body_encoder.js')})`)
  assert.equal(encode(c.page.run('({ onEvent: window.channel })')).data, `{"onEvent":"__CHANNEL__:${c.id}"}`)
})

test('calls made before the dispatcher exists wait and go out in order', async () => {
  const page = makePage()
  // A core script on its own, without a dispatcher yet.
  const sandbox = { console: { warn() {}, error() {} }, setInterval, clearInterval, crypto: { getRandomValues: (a) => { for (let i = 0; i < a.length; i++) a[i] = Math.floor(Math.random() * 2 ** 32); return a } } }
  const context = vm.createContext(sandbox)
  vm.runInContext('var window = globalThis', context)
  vm.runInContext(read('bootstrap.js'), context)
  vm.runInContext(renderCore(LINUX_PROTOCOL_URL), context)
  vm.runInContext('window.__TARNWELL_INTERNALS__.invoke("a"); window.__TARNWELL_INTERNALS__.invoke("b")', context)
  vm.runInContext('window.sent = []; Object.defineProperty(window.__TARNWELL_INTERNALS__, "ipc", { value: (m) => window.sent.push(m.cmd) })', context)
  vm.runInContext('window.__TARNWELL_INTERNALS__.invoke("c")', context)
  assert.deepEqual([...vm.runInContext('window.sent', context)], ['a', 'b', 'c'])
  await new Promise((resolve) => setTimeout(resolve, 120))
  assert.deepEqual([...vm.runInContext('window.sent', context)], ['a', 'b', 'c'])
  assert.ok(page)
})
