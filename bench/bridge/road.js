// The shipped program's own road, timed by the page's clock: "plugin:app|version" through the
// program's admission and app group, one at a time and `batch` at once.
window.__benchRoad = async function (calls, batch, batches) {
  const internals = window.__TARNWELL_INTERNALS__
  const call = () => internals.invoke('plugin:app|version')
  for (let i = 0; i < 50; i++) await call()
  let start = performance.now()
  for (let i = 0; i < calls; i++) await call()
  const sequential = (performance.now() - start) * 1000 / calls
  start = performance.now()
  for (let b = 0; b < batches; b++) await Promise.all(Array.from({ length: batch }, call))
  const seconds = (performance.now() - start) / 1000
  return { sequential_us: sequential, flight_calls_per_second: batch * batches / seconds }
}
