#include "framework/bridge/message_route.h"

#include <atomic>
#include <limits>

#include "framework/bridge/channels.h"
#include "framework/bridge/json_nesting.h"
#include "framework/bridge/reply_scripts.h"
#include "framework/bridge/webview_link.h"
#include "framework/bridge/wire_names.h"

namespace tarnwell::bridge {
namespace {

using Json = nlohmann::json;

Result<const Json*> member(const Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end()) {
    return fail(std::string("missing field `") + name + "`");
  }
  return &*found;
}

Result<std::uint32_t> u32_member(const Json& object, const char* name) {
  auto value = member(object, name);
  if (!value) return value.error();
  const Json& number = **value;
  if (!number.is_number_unsigned() ||
      number.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return fail(std::string("invalid value for field `") + name +
                "`: expected an unsigned 32-bit integer");
  }
  return static_cast<std::uint32_t>(number.get<std::uint64_t>());
}

Result<std::string> string_member(const Json& object, const char* name) {
  auto value = member(object, name);
  if (!value) return value.error();
  if (!(*value)->is_string()) {
    return fail(std::string("invalid type for field `") + name + "`: expected a string");
  }
  return (*value)->get<std::string>();
}

Status read_options(const Json& message, MessageCall& call) {
  auto options = message.find("options");
  if (options == message.end() || options->is_null()) {
    return {};
  }
  if (!options->is_object()) {
    return fail("invalid type for field `options`: expected an object");
  }
  if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
    if (!headers->is_object()) {
      return fail("invalid type for field `headers`: expected an object");
    }
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) {
        return fail("invalid type for header `" + name + "`: expected a string");
      }
      call.headers.emplace_back(name, value.get<std::string>());
    }
  }
  if (auto blocked = options->find("customProtocolIpcBlocked");
      blocked != options->end() && !blocked->is_null()) {
    if (!blocked->is_boolean()) {
      return fail("invalid type for field `customProtocolIpcBlocked`: expected a boolean");
    }
    call.custom_protocol_ipc_blocked = blocked->get<bool>();
  }
  return {};
}

}  // namespace

Result<MessageCall> parse_message_call(std::string_view text) {
  auto parsed = read_object_deferring(text, "payload");
  if (!parsed) return parsed.error();
  Json& message = parsed->object;
  if (!message.is_object()) {
    return fail("invalid type: expected a call object");
  }
  MessageCall call;
  auto command = string_member(message, "cmd");
  if (!command) return command.error();
  call.command = std::move(*command);
  auto callback = u32_member(message, "callback");
  if (!callback) return callback.error();
  call.callback = *callback;
  auto error = u32_member(message, "error");
  if (!error) return error.error();
  call.error = *error;
  if (parsed->member != nullptr) {
    call.payload = std::move(parsed->member);
  } else {
    auto payload = member(message, "payload");
    if (!payload) return payload.error();
    call.payload = std::move(message["payload"]);
  }
  if (Status options = read_options(message, call); !options) {
    return options.error();
  }
  auto key = string_member(message, std::string(kCallKeyField).c_str());
  if (!key) return key.error();
  call.call_key = std::move(*key);
  return call;
}

std::string message_reply_script(const InvokeReply& reply, const MessageReplyTarget& target,
                                 ParkedReplyStore& store, std::uint64_t owner) {
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&reply.payload);
  std::string scratch;
  if (!reply.ok) {
    if (bytes != nullptr) scratch = byte_array_json(*bytes);
    return inline_callback_script(
        target.error, bytes != nullptr ? scratch : payload_json_text(reply.payload, scratch));
  }
  if (bytes != nullptr) {
    if (target.channel_allowed) {
      return channel_send_script(target.callback, reply.payload, store, std::nullopt, owner);
    }
    return inline_callback_script(target.callback, byte_array_json(*bytes));
  }
  const std::string_view json = payload_json_text(reply.payload, scratch);
  if (target.channel_allowed && !json.empty() && (json.front() == '{' || json.front() == '[')) {
    return channel_send_script(target.callback, reply.payload, store, std::nullopt, owner);
  }
  return inline_callback_script(target.callback, json);
}

std::optional<std::string> message_reply_value(const InvokeReply& reply,
                                               const MessageReplyTarget& target) {
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&reply.payload);
  std::uint32_t id = target.callback;
  std::string scratch;
  std::string_view json;
  if (bytes != nullptr) {
    if (reply.ok && target.channel_allowed) return std::nullopt;
    scratch = byte_array_json(*bytes);
    json = scratch;
  } else {
    json = payload_json_text(reply.payload, scratch);
  }
  if (!reply.ok) {
    id = target.error;
  } else if (bytes == nullptr && target.channel_allowed && !json.empty() &&
             (json.front() == '{' || json.front() == '[')) {
    return std::nullopt;
  }
  std::string value = std::to_string(id);
  value.reserve(value.size() + 1 + json.size());
  value += ' ';
  value += json;
  return value;
}

InvokeResponder make_message_responder(MessageReplyTarget target,
                                       std::shared_ptr<WebViewLink> webview,
                                       std::shared_ptr<ParkedReplyStore> store,
                                       platform::MessageReply answer) {
  auto used = std::make_shared<std::atomic<bool>>(false);
  return [target, webview = std::move(webview), store = std::move(store), used,
          answer = std::move(answer)](InvokeReply reply) {
    if (used->exchange(true)) {
      return;
    }
    const InvokeReply sent = written_reply(std::move(reply));
    if (answer) {
      if (std::optional<std::string> value = message_reply_value(sent, target)) {
        webview->run_on_main_thread([webview, answer, value = std::move(*value)]() mutable {
          if (webview->alive()) answer(std::move(value));
        });
        return;
      }
    }
    const std::uint64_t owner = webview->document();
    evaluate_for_document(*webview, message_reply_script(sent, target, *store, owner), owner,
                          *store);
  };
}

}  // namespace tarnwell::bridge
