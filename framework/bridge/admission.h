// The first step of admission that the bridge needs on its own: the call key comparison, and the
// making of the Invoke that a command group receives. Full admission (origins and grants) wraps
// these; until then key_check_admission passes every call with the right key to `dispatch`.
#pragma once

#include <functional>
#include <string_view>

#include "framework/bridge/call_key.h"
#include "framework/bridge/call_request.h"
#include "framework/core/invoke.h"

namespace tarnwell::bridge {

// Compares the call's key with the process's key. On a difference it writes one line to standard
// error (holding neither key) and returns false: the caller then drops the call and its responder.
bool check_call_key(const CallKey& key, const CallRequest& request);
bool check_call_key(const CallKey& key, std::string_view presented);

struct CommandKeyParts {
  bool group_call = false;  // "plugin:<group>|<command>"
  std::string group;        // empty for other calls
  std::string command;      // the command name; the whole key for other calls
};

// Splits "plugin:<group>|<command>[|ignored]"; keys without the prefix are not group calls.
CommandKeyParts split_command_key(std::string_view key);

// The Invoke that a command group receives for an admitted call.
Invoke make_invoke(CallRequest request, InvokeResponder respond);

// Interim admission: the key check, then `dispatch` for every other call.
Admit key_check_admission(CallKey key, std::function<void(Invoke)> dispatch);

}  // namespace tarnwell::bridge
