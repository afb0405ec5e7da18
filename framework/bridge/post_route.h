// The call endpoint: a POST to "ipc" carries one call; its reply is the HTTP response.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "framework/core/invoke.h"
#include "framework/core/url.h"
#include "framework/platform/platform.h"

namespace tarnwell::bridge {

// JSON bodies from this size on are read on a worker thread, so that the main thread goes on
// answering other calls meanwhile. Below it the hop to a worker and back costs more than the read
// itself (a 1 MB call measured twice as slow through the worker).
inline constexpr std::size_t kBodyReadOffMainThread = 4 * 1024 * 1024;

// A POST that passed every check of the call endpoint.
struct PostCall {
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string call_key;
  std::shared_ptr<const Url> origin_url;  // the "Origin" header, an absolute URL, parsed
  bool json_body = false;  // the body is JSON to parse, else bytes to take as they are
  InvokeBody body;
};

// Reads a request to the call endpoint: the call, or the response that answers it at once (the
// preflight, or a refusal with its status and text). `webview_alive` tells whether the web view
// that owns the endpoint still exists.
std::variant<platform::SchemeResponse, PostCall> accept_post(const platform::SchemeRequest& request,
                                                             bool webview_alive);

// accept_post in two parts, so that the body can be read elsewhere: every check but the body's
// (the call's body is left empty), then the body, taken over without a copy. `origins` parses the
// Origin header.
std::variant<platform::SchemeResponse, PostCall> accept_post_head(
    const platform::SchemeRequest& request, bool webview_alive, UrlMemo& origins);
std::variant<platform::SchemeResponse, InvokeBody> read_post_body(bool json_body,
                                                                  std::vector<std::uint8_t> body);

// Whether a POST's "Origin" (set by the web view, not by page code) names the origin of the
// document the web view last committed. Only then is the call credited to that document; otherwise
// its origin cannot be known.
bool origin_names_document(const Url& origin, const Url& document);

// Adds the two CORS headers that every response of the call endpoint carries.
platform::SchemeResponse with_cors_headers(platform::SchemeResponse response);

// The HTTP response that carries a reply (CORS headers included).
platform::SchemeResponse post_reply_response(InvokeReply reply);

// A responder, usable once from any thread, that answers through `respond`.
InvokeResponder make_post_responder(platform::SchemeResponder respond);

}  // namespace tarnwell::bridge
