#include "framework/bridge/access_admission.h"

#include <string>

#include "framework/bridge/admission.h"
#include "framework/bridge/webview_link.h"

namespace tarnwell::bridge {

Admit access_check_admission(CallKey key, std::shared_ptr<const acl::AccessCheck> check) {
  return [key = std::move(key), check = std::move(check)](CallRequest request,
                                                          InvokeResponder respond) {
    // The Invoke takes the request's texts over, so admission reads its own copies.
    const std::string command = request.command;
    const std::string origin = request.origin;
    const std::string presented_key = request.call_key;
    std::string window_label;
    std::string webview_label;
    if (request.webview) {
      window_label = request.webview->window_label();
      webview_label = request.webview->webview_label();
    }
    if (origin.empty()) {
      // The document that sent the call is not known (a navigation is under way, or a POST's
      // Origin is not the committed document's): never admitted.
      if (check_call_key(key, presented_key)) {
        respond(InvokeReply::failure(nlohmann::json(acl::not_allowed_text(command))));
      }
      return;
    }
    const acl::CallToAdmit call{command, origin, window_label, webview_label,
                                [&] { return check_call_key(key, presented_key); }};
    check->run(call, make_invoke(std::move(request), std::move(respond)));
  };
}

}  // namespace tarnwell::bridge
