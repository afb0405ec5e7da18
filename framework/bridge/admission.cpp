/*
 * Implements the bridge's two admission steps. check_call_key reports each mismatch through
 * report_dropped_call. make_invoke moves a CallRequest's body, headers and origin into a new
 * Invoke.
 */
#include "framework/bridge/admission.h"

#include "framework/bridge/dropped_call_report.h"
#include "framework/bridge/webview_link.h"

namespace tarnwell::bridge {

bool check_call_key(const CallKey& key, std::string_view presented) {
  if (key.matches(presented)) {
    return true;
  }
  report_dropped_call();
  return false;
}

Invoke make_invoke(CallRequest request, InvokeResponder respond) {
  // A call with no web view gets empty window and web view labels instead of failing.
  const bool has_webview = request.webview != nullptr;
  // Built whole, so that no default body is made only to be replaced.
  return Invoke{.plugin = {},
                .command = {},
                .body = std::move(request.body),
                .headers = std::move(request.headers),
                .window_label = has_webview ? request.webview->window_label() : std::string(),
                .webview_label = has_webview ? request.webview->webview_label() : std::string(),
                .page_url = std::move(request.origin),
                .respond = std::move(respond)};
}

}  // namespace tarnwell::bridge
