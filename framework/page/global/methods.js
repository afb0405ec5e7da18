// Puts shared method tables on a class's prototype, as a class body would define them (not
// enumerable).
function defineMethods(TargetClass, ...tables) {
  for (const methods of tables) {
    for (const name of Object.keys(methods)) {
      Object.defineProperty(TargetClass.prototype, name, {
        value: methods[name],
        writable: true,
        configurable: true
      })
    }
  }
}
