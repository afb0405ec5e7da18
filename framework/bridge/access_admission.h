// Admission of bridge calls through the access authority: origin, call key, grants, dispatch.
#pragma once

#include <memory>

#include "framework/acl/access_authority.h"
#include "framework/bridge/call_key.h"
#include "framework/bridge/call_request.h"

namespace tarnwell::bridge {

// Every call goes through `check` (which must live as long as the bridge takes calls); the key
// comparison is its second step, after the origin has been classified.
Admit access_check_admission(CallKey key, std::shared_ptr<const acl::AccessCheck> check);

}  // namespace tarnwell::bridge
