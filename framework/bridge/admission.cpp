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
  Invoke call;
  call.body = std::move(request.body);
  call.headers = std::move(request.headers);
  if (request.webview) {
    call.window_label = request.webview->window_label();
    call.webview_label = request.webview->webview_label();
  }
  call.page_url = std::move(request.origin);
  call.respond = std::move(respond);
  return call;
}

}  // namespace tarnwell::bridge
