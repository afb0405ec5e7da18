// A page call as it reaches a command handler: the command, its arguments, who asked, and the way
// to answer. The bridge builds it after admission; plugins and command groups consume it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnwell {

// A large call's JSON arguments as the text they came in, already checked as JSON when the call
// arrived. Building the JSON value of a large text costs many times its reading, so the value is
// built the first time a command asks for it, on the command's own thread (often a worker), and
// never for a command that does not read its arguments.
class DeferredJson {
 public:
  // Builds the value of `text`, which is valid JSON.
  using Reader = nlohmann::json (*)(std::string_view text);

  DeferredJson(std::vector<std::uint8_t> text, Reader read) : text_(std::move(text)), read_(read) {}

  std::string_view text() const {
    return {reinterpret_cast<const char*>(text_.data()), text_.size()};
  }

  // The value, built on the first call; any thread.
  const nlohmann::json& value() const {
    std::call_once(built_, [this] { value_ = read_(text()); });
    return value_;
  }

 private:
  std::vector<std::uint8_t> text_;
  Reader read_;
  mutable std::once_flag built_;
  mutable nlohmann::json value_;
};

// A call's arguments: JSON, raw bytes when the page sent a byte body, or JSON whose value is built
// when it is first read (see DeferredJson).
using InvokeBody =
    std::variant<nlohmann::json, std::vector<std::uint8_t>, std::shared_ptr<const DeferredJson>>;

// The JSON value of a body, built now if it was deferred; null for a byte body.
inline const nlohmann::json* json_of(const InvokeBody& body) {
  if (const auto* json = std::get_if<nlohmann::json>(&body)) return json;
  if (const auto* deferred = std::get_if<std::shared_ptr<const DeferredJson>>(&body)) {
    return &(*deferred)->value();
  }
  return nullptr;
}

// JSON already written out: for an answer whose object keys keep an order of their own (the JSON
// value type sorts them).
struct JsonText {
  std::string text;
};

// What a command answers: JSON, raw bytes, or written JSON.
using ReplyPayload = std::variant<nlohmann::json, std::vector<std::uint8_t>, JsonText>;

// One answer, success or failure. Failures carry a JSON value (usually a text).
struct InvokeReply {
  bool ok = true;
  ReplyPayload payload = nlohmann::json(nullptr);

  static InvokeReply success(ReplyPayload value) { return {true, std::move(value)}; }
  static InvokeReply failure(nlohmann::json error) { return {false, std::move(error)}; }
};

// Delivers the reply to the page. Callable once, from any thread.
using InvokeResponder = std::function<void(InvokeReply)>;

struct Invoke {
  std::string plugin;   // "window", "notification", "__bridge_channel__", ...
  std::string command;  // "title", "notify", ...
  InvokeBody body = nlohmann::json::object();
  std::vector<std::pair<std::string, std::string>> headers;
  std::string window_label;
  std::string webview_label;
  std::string page_url;
  InvokeResponder respond;
};

}  // namespace tarnwell
