/*
 * Builds an Admit callback that silently drops calls failing check_call_key, then splits the
 * command key into group and command and hands the call to dispatch.
 */
#include "tests/support/key_check_admission.h"

#include "framework/acl/access_authority.h"
#include "framework/bridge/admission.h"

namespace tarnwell::bridge::testing {

Admit key_check_admission(CallKey key, std::function<void(Invoke)> dispatch) {
  return [key = std::move(key), dispatch = std::move(dispatch)](CallRequest request,
                                                                InvokeResponder respond) {
    // A wrong key gets no response at all.
    if (!check_call_key(key, request.call_key)) {
      return;
    }
    acl::CommandKeyParts parts = acl::split_command_key(request.command);
    Invoke call = make_invoke(std::move(request), std::move(respond));
    call.plugin = std::move(parts.group);
    call.command = std::move(parts.command);
    dispatch(std::move(call));
  };
}

}  // namespace tarnwell::bridge::testing
