// The bridge's own steps of admission: the call key comparison, and the making of the Invoke that a
// command group receives. access_admission.h runs them around the access authority's checks.
#pragma once

#include <string_view>

#include "framework/bridge/call_key.h"
#include "framework/bridge/call_request.h"
#include "framework/core/invoke.h"

namespace tarnwell::bridge {

// Compares the call's key with the process's key. On a difference it writes one line to standard
// error (holding neither key) and returns false: the caller then drops the call and its responder.
bool check_call_key(const CallKey& key, std::string_view presented);

// The Invoke for a call: its body, headers, labels, page URL and responder. Its plugin and command
// stay empty; admission sets them from the command key it splits (acl::split_command_key).
Invoke make_invoke(CallRequest request, InvokeResponder respond);

}  // namespace tarnwell::bridge
