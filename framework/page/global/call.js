// The call function and the namespace maker, copied into every global script.
function invoke(cmd, args = {}, options) {
  return window.__TARNWELL_INTERNALS__.invoke(cmd, args, options)
}

// Namespaces are frozen and have no prototype, so page code can neither change nor extend them.
function namespace(members) {
  return Object.freeze(Object.setPrototypeOf(members, null))
}

// Members that each call one command without arguments, from member name to command key.
function commandMembers(keys) {
  const members = {}
  for (const [name, key] of Object.entries(keys)) {
    members[name] = {
      async [name]() {
        return invoke(key)
      }
    }[name]
  }
  return members
}
