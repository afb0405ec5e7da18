#include "framework/bridge/access_admission.h"

#include <string>

#include "framework/bridge/admission.h"
#include "framework/bridge/webview_link.h"

namespace tarnwell::bridge {

Admit access_check_admission(CallKey key, std::shared_ptr<const acl::AccessCheck> check) {
  return [key = std::move(key), check = std::move(check)](CallRequest request,
                                                          InvokeResponder respond) {
    if (request.origin.empty()) {
      // The document that sent the call is not known (a navigation is under way, or a POST's
      // Origin is not the committed document's): never admitted.
      if (check_call_key(key, request.call_key)) {
        respond(InvokeReply::failure(nlohmann::json(acl::not_allowed_text(request.command))));
      }
      return;
    }
    // The Invoke takes the body, headers and origin over; admission keeps what it reads.
    const std::string command = std::move(request.command);
    const std::string presented_key = std::move(request.call_key);
    const std::string origin = request.origin;
    const std::shared_ptr<const Url> origin_url = request.origin_url;
    const std::shared_ptr<WebViewLink> webview = request.webview;
    static const std::string kNoLabel;
    acl::CallToAdmit call{command, origin, webview ? webview->window_label() : kNoLabel,
                          webview ? webview->webview_label() : kNoLabel,
                          [&] { return check_call_key(key, presented_key); }};
    call.origin_url = origin_url.get();
    check->run(call, make_invoke(std::move(request), std::move(respond)));
  };
}

}  // namespace tarnwell::bridge
