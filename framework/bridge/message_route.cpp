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

// `Object` is Json or const Json.
template <class Object>
Result<Object*> member(Object& object, const char* name) {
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

// Moves the text out of `object`, which is read once.
Result<std::string> take_string_member(Json& object, const char* name) {
  auto value = member(object, name);
  if (!value) return value.error();
  if (!(*value)->is_string()) {
    return fail(std::string("invalid type for field `") + name + "`: expected a string");
  }
  return std::move(*(*value)->get_ptr<Json::string_t*>());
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
  auto command = take_string_member(message, "cmd");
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
  auto key = take_string_member(message, std::string(kCallKeyField).c_str());
  if (!key) return key.error();
  call.call_key = std::move(*key);
  return call;
}

namespace {

// A reply that goes inline: the callback id it runs and its JSON text.
struct InlineReply {
  std::uint32_t id;
  std::string_view json;
};

// The inline form of `reply`, its text held by the reply or by `scratch`; nothing when it takes
// the callback channel instead (a success of bytes or of an object or array, where allowed).
std::optional<InlineReply> inline_reply(const InvokeReply& reply, const MessageReplyTarget& target,
                                        std::string& scratch) {
  const bool bytes = std::holds_alternative<std::vector<std::uint8_t>>(reply.payload);
  if (reply.ok && target.channel_allowed && bytes) return std::nullopt;
  const std::string_view json = payload_json_text(reply.payload, scratch);
  if (!reply.ok) return InlineReply{target.error, json};
  if (target.channel_allowed && !bytes && !json.empty() &&
      (json.front() == '{' || json.front() == '[')) {
    return std::nullopt;
  }
  return InlineReply{target.callback, json};
}

}  // namespace

std::string message_reply_script(const InvokeReply& reply, const MessageReplyTarget& target,
                                 ParkedReplyStore& store, std::uint64_t owner) {
  std::string scratch;
  if (std::optional<InlineReply> inline_form = inline_reply(reply, target, scratch)) {
    return inline_callback_script(inline_form->id, inline_form->json);
  }
  return channel_send_script(target.callback, reply.payload, store, std::nullopt, owner);
}

std::optional<std::string> message_reply_value(const InvokeReply& reply,
                                               const MessageReplyTarget& target) {
  std::string scratch;
  std::optional<InlineReply> inline_form = inline_reply(reply, target, scratch);
  if (!inline_form) return std::nullopt;
  std::string value = std::to_string(inline_form->id);
  value.reserve(value.size() + 1 + inline_form->json.size());
  value += ' ';
  value += inline_form->json;
  return value;
}

InvokeResponder make_message_responder(MessageReplyTarget target,
                                       std::shared_ptr<WebViewLink> webview,
                                       std::shared_ptr<ParkedReplyStore> store,
                                       platform::MessageReply answer) {
  auto used = std::make_shared<std::atomic<bool>>(false);
  return [target, webview = std::move(webview), store = std::move(store), used,
          answer = std::move(answer)](InvokeReply reply) mutable {
    if (used->exchange(true)) {
      return;
    }
    const InvokeReply sent = written_reply(std::move(reply));
    if (answer) {
      if (std::optional<std::string> value = message_reply_value(sent, target)) {
        // Used once (see `used`): the answer moves on with the reply.
        webview->run_on_main_thread(
            [webview, answer = std::move(answer), value = std::move(*value)]() mutable {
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
