/*
 * Checks POSTs to the call endpoint and answers them. accept_post_head runs the numbered checks in
 * order and returns the first refusal, or a PostCall without its body. read_post_body then parses
 * or wraps the body, and accept_post chains the two. Every response carries the CORS headers: 405
 * for a wrong method, 500 for every other refusal. Replies go back through make_post_responder,
 * which writes the reply's JSON to text before post_reply_response builds the HTTP response.
 */
#include "framework/bridge/post_route.h"

#include <atomic>
#include <memory>

#include "framework/bridge/http_text.h"
#include "framework/bridge/json_nesting.h"
#include "framework/bridge/reply_scripts.h"
#include "framework/bridge/wire_names.h"
#include "framework/core/text.h"
#include "framework/core/url.h"

namespace tarnwell::bridge {
namespace {

// A copy of `text` as bytes (by pointer, so that it is one memcpy and not a loop of conversions).
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  // Viewing char data as uint8_t is permitted aliasing, so the vector is built from a plain byte
  // range.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return {bytes, bytes + text.size()};
}

platform::SchemeResponse refusal(int status, std::string_view text) {
  platform::SchemeResponse response;
  response.status = status;
  response.headers = {{"Content-Type", "text/plain"}};
  response.body = bytes_of(text);
  return with_cors_headers(std::move(response));
}

platform::SchemeResponse failed(std::string_view text) { return refusal(500, text); }

// Steps 6 and 8: a header that must be present and readable as text.
const std::string* required_header(const platform::SchemeRequest& request, std::string_view name,
                                   std::string& problem) {
  // A missing header and one that is not visible text give different messages.
  const std::string* value = find_header(request.headers, name);
  if (value == nullptr) {
    problem = "missing " + std::string(name) + " header";
    return nullptr;
  }
  if (!is_visible_header_text(*value)) {
    problem = std::string(name) + " header value must be a string";
    return nullptr;
  }
  return value;
}

}  // namespace

platform::SchemeResponse with_cors_headers(platform::SchemeResponse response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.headers.emplace_back("Access-Control-Expose-Headers", std::string(kReplyStatusHeader));
  return response;
}

std::variant<platform::SchemeResponse, PostCall> accept_post(const platform::SchemeRequest& request,
                                                             bool webview_alive) {
  // A fresh memo per call, so nothing parsed here is reused by a later call.
  UrlMemo origins;
  auto outcome = accept_post_head(request, webview_alive, origins);
  auto* call = std::get_if<PostCall>(&outcome);
  if (call == nullptr) {
    return outcome;
  }
  // The request is const here, so its body is copied rather than moved.
  auto body = read_post_body(call->json_body, request.body);
  if (auto* refused = std::get_if<platform::SchemeResponse>(&body)) {
    return std::move(*refused);
  }
  call->body = std::move(std::get<InvokeBody>(body));
  return outcome;
}

std::variant<platform::SchemeResponse, PostCall> accept_post_head(
    const platform::SchemeRequest& request, bool webview_alive, UrlMemo& origins) {
  // 1 and 2: the preflight and other methods.
  if (request.method == "OPTIONS") {
    // The preflight allows any request header, plus the two CORS headers every response carries.
    platform::SchemeResponse response;
    response.headers = {{"Access-Control-Allow-Headers", "*"}};
    return with_cors_headers(std::move(response));
  }
  if (request.method != "POST") {
    return refusal(405, "only POST and OPTIONS are allowed");
  }
  // 3
  if (!webview_alive) {
    return failed("failed to acquire webview reference");
  }
  PostCall call;
  // 4
  call.command = repair_utf8(percent_decode(url_path(request.url)));
  if (!call.command.empty() && call.command.front() == '/') {
    call.command.erase(0, 1);
  }
  // 5
  std::string content_type = "application/octet-stream";
  // A missing or unreadable Content-Type falls back to octet-stream, but a readable value with no
  // MIME essence is refused.
  if (const std::string* value = find_header(request.headers, "Content-Type");
      value != nullptr && is_visible_header_text(*value)) {
    auto essence = mime_essence(*value);
    if (!essence) {
      return failed("unknown content type");
    }
    content_type = std::move(*essence);
  }
  // 6
  std::string problem;
  const std::string* key = required_header(request, kCallKeyHeader, problem);
  if (key == nullptr) {
    return failed(problem);
  }
  call.call_key = *key;
  // 7: the web view sets Origin; it must be an absolute URL.
  const std::string* origin = find_header(request.headers, "Origin");
  if (origin == nullptr) {
    return failed("missing Origin header");
  }
  if (!is_visible_header_text(*origin)) {
    return failed("Origin header value must be a string");
  }
  // A value that does not parse as a URL comes back null and is refused.
  call.origin_url = origins.parsed(*origin);
  if (call.origin_url == nullptr) {
    return failed("Origin header is not a valid URL");
  }
  // 8
  for (auto [name, target] :
       {std::pair{kCallbackIdHeader, &call.callback}, std::pair{kErrorIdHeader, &call.error}}) {
    // Both ids are required, and each must be a decimal text that parse_u32_decimal accepts; a
    // value it rejects is refused.
    const std::string* value = required_header(request, name, problem);
    if (value == nullptr) {
      return failed(problem);
    }
    const auto id = parse_u32_decimal(*value);
    if (!id) {
      return failed(std::string(name) + " header value must be a numeric string");
    }
    *target = *id;
  }
  // 9: the type here, the body in read_post_body.
  if (content_type == "application/json") {
    // Only JSON and octet-stream pass. For example, "text/plain" gets 500 "content type text/plain
    // is not implemented", but only after the key, Origin and id checks have passed.
    call.json_body = true;
  } else if (content_type != "application/octet-stream") {
    return failed("content type " + content_type + " is not implemented");
  }
  return call;
}

std::variant<platform::SchemeResponse, InvokeBody> read_post_body(bool json_body,
                                                                  std::vector<std::uint8_t> body) {
  // Non-JSON bodies are taken as raw bytes without inspection.
  if (!json_body) {
    return InvokeBody(std::move(body));
  }
  Result<InvokeBody> value = read_call_body(std::move(body));
  if (!value) {
    return failed(value.error().message);
  }
  return std::move(*value);
}

bool origin_names_document(const Url& origin, const Url& document) {
  // An Origin with no host is never credited. The path is not compared, so any page on the same
  // scheme, host and port matches.
  return origin.host && origin.scheme == document.scheme && origin.host == document.host &&
         origin.port == document.port;
}

platform::SchemeResponse post_reply_response(InvokeReply reply) {
  platform::SchemeResponse response;
  response.status = 200;
  // The status is always 200, and the outcome travels in the reply-status header, which
  // with_cors_headers exposes to page code.
  response.headers.emplace_back(std::string(kReplyStatusHeader), reply.ok ? "ok" : "error");
  auto* bytes = std::get_if<std::vector<std::uint8_t>>(&reply.payload);
  // Only a successful byte payload is sent raw; a failure holding bytes is written as a JSON array
  // of numbers.
  if (bytes != nullptr && reply.ok) {
    response.headers.emplace_back("Content-Type", "application/octet-stream");
    response.body = std::move(*bytes);
  } else {
    response.headers.emplace_back("Content-Type", "application/json");
    // A failure carries a JSON value; bytes there can only be written as numbers.
    std::string scratch;
    response.body = bytes_of(payload_json_text(reply.payload, scratch));
  }
  return with_cors_headers(std::move(response));
}

InvokeResponder make_post_responder(platform::SchemeResponder respond) {
  // The first reply wins. The atomic exchange makes later replies, even from other threads, return
  // without answering.
  auto used = std::make_shared<std::atomic<bool>>(false);
  return [respond = std::move(respond), used](InvokeReply reply) {
    if (used->exchange(true)) {
      return;
    }
    // written_reply turns a JSON value into text first, so post_reply_response receives JsonText
    // or bytes.
    respond(post_reply_response(written_reply(std::move(reply))));
  };
}

}  // namespace tarnwell::bridge
