// One page call as the bridge has read it from either route, before admission.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/invoke.h"
#include "framework/core/url.h"

namespace tarnwell::bridge {

class WebViewLink;

struct CallRequest {
  std::string command;  // the command key, "plugin:window|title"
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // The URL of the calling page as its web view reports it; never a value the page supplies.
  std::string origin;
  // `origin` already parsed, when the route has it (admission then does not parse it again).
  std::shared_ptr<const Url> origin_url;
  std::vector<std::pair<std::string, std::string>> headers;
  InvokeBody body = nlohmann::json::object();
  std::string call_key;
  // The web view (and through it the window) that sent the call.
  std::shared_ptr<WebViewLink> webview;
  // Message route only: the page's sender could not use the call endpoint.
  bool custom_protocol_ipc_blocked = false;
};

// Takes a call with its responder: answers it through the responder (at once or later), or drops
// it without a reply. Runs on the main thread.
using Admit = std::function<void(CallRequest, InvokeResponder)>;

}  // namespace tarnwell::bridge
