// What both pages of this road share: reporting to the fake site and settling a promise.
const report = (r) => fetch('/__report', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                           body: JSON.stringify(r) })
const settle = (promise, ms = 5000) => Promise.race([
  promise.then((value) => ({ settled: 'resolved', value }), (reason) => ({ settled: 'rejected', reason: String(reason) })),
  new Promise((resolve) => setTimeout(() => resolve({ settled: 'pending' }), ms))
])
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

// Follows the test's steps, read from the site's /step route, one call of `onStep` per new step.
function followSteps(onStep) {
  let last = ''
  setInterval(async () => {
    const step = await (await fetch('/step', { cache: 'no-store' })).text()
    if (step === last) return
    last = step
    onStep(step)
  }, 200)
}
