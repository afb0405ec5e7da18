// An admission for tests and benchmarks of the bridge on its own: the call key check, then
// `dispatch` for every call with the right key. No origin is classified and no grant is looked up;
// the program itself admits through access_admission.h.
#pragma once

#include <functional>

#include "framework/bridge/call_key.h"
#include "framework/bridge/call_request.h"
#include "framework/core/invoke.h"

namespace tarnwell::bridge::testing {

Admit key_check_admission(CallKey key, std::function<void(Invoke)> dispatch);

}  // namespace tarnwell::bridge::testing
