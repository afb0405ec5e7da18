// The message route: a call posted as JSON text through the web view's message channel; its reply
// is script evaluated in the page.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/bridge/parked_reply_store.h"
#include "framework/core/invoke.h"
#include "framework/core/result.h"
#include "framework/platform/platform.h"

namespace tarnwell::bridge {

class WebViewLink;

struct MessageCall {
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  InvokeBody payload;
  std::vector<std::pair<std::string, std::string>> headers;
  bool custom_protocol_ipc_blocked = false;
  std::string call_key;
};

// Reads a message-route call; the error is the JSON reader's message.
Result<MessageCall> parse_message_call(std::string_view text);

struct MessageReplyTarget {
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // Whether a success may travel through a callback channel (the flag was false and the call was
  // not the channel fetch command).
  bool channel_allowed = false;
};

// The script that delivers `reply` on the message route (parking large channel data in `store`
// for document `owner`).
std::string message_reply_script(const InvokeReply& reply, const MessageReplyTarget& target,
                                 ParkedReplyStore& store, std::uint64_t owner = 0);

// The reply as the message channel's own answer, "<id> <JSON text>": the page's channel script
// runs the callback `id` with the parsed value, as the inline callback script would. Nothing
// when the reply travels through a callback channel, which takes a script; `reply` is then left
// as it was. An answer takes a written reply's text over, so that a large one is not copied.
std::optional<std::string> message_reply_value(InvokeReply& reply,
                                               const MessageReplyTarget& target);

// A responder, usable once from any thread, that evaluates the reply script in `webview`; given the
// message's own `answer`, it sends an inline reply through WebViewLink::send_answer instead, as the
// answer of a message of the document that was current when the responder was made (so it is made
// as the message arrives).
InvokeResponder make_message_responder(MessageReplyTarget target,
                                       std::shared_ptr<WebViewLink> webview,
                                       std::shared_ptr<ParkedReplyStore> store,
                                       platform::MessageReply answer = {});

}  // namespace tarnwell::bridge
