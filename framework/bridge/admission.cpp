#include "framework/bridge/admission.h"

#include "framework/bridge/dropped_call_report.h"
#include "framework/bridge/webview_link.h"

namespace tarnwell::bridge {

bool check_call_key(const CallKey& key, const CallRequest& request) {
  return check_call_key(key, request.call_key);
}

bool check_call_key(const CallKey& key, std::string_view presented) {
  if (key.matches(presented)) {
    return true;
  }
  report_dropped_call();
  return false;
}

CommandKeyParts split_command_key(std::string_view key) {
  constexpr std::string_view kPrefix = "plugin:";
  if (key.size() < kPrefix.size() || key.substr(0, kPrefix.size()) != kPrefix) {
    return {false, {}, std::string(key)};
  }
  std::string_view rest = key.substr(kPrefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) {
    return {true, std::string(rest), {}};
  }
  std::string_view command = rest.substr(bar + 1);
  command = command.substr(0, command.find('|'));
  return {true, std::string(rest.substr(0, bar)), std::string(command)};
}

Invoke make_invoke(CallRequest request, InvokeResponder respond) {
  CommandKeyParts parts = split_command_key(request.command);
  Invoke call;
  call.plugin = std::move(parts.group);
  call.command = std::move(parts.command);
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

Admit key_check_admission(CallKey key, std::function<void(Invoke)> dispatch) {
  return [key = std::move(key), dispatch = std::move(dispatch)](CallRequest request,
                                                                InvokeResponder respond) {
    if (!check_call_key(key, request)) {
      return;
    }
    dispatch(make_invoke(std::move(request), std::move(respond)));
  };
}

}  // namespace tarnwell::bridge
