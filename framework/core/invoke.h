// A page call as it reaches a command handler: the command, its arguments, who asked, and the way
// to answer. The bridge builds it after admission; plugins and command groups consume it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnwell {

// A call's arguments: JSON, or raw bytes when the page sent a byte body.
using InvokeBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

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
