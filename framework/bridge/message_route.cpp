/*
 * Turns a message-route call's JSON text into a MessageCall, and turns a command's reply back into
 * what the page receives. parse_message_call reads only the six named members through
 * read_object_members, checks them in a fixed order and returns the first error it meets. On the
 * reply side, inline_reply decides whether a reply goes inline to a callback id or through the
 * callback channel. make_message_responder then sends the inline form as the message's own answer
 * when one was given, and otherwise evaluates a reply script; it acts only on its first call.
 */
#include "framework/bridge/message_route.h"

#include <array>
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

// The members of a call, by their place in kCallFields.
enum CallField : std::size_t { kCommand, kCallback, kError, kPayload, kOptions, kKey };
// The order must match CallField, whose values index both this array and the values
// read_object_members returns; kPayload therefore names "payload", the member that may come back
// deferred.
constexpr std::array<std::string_view, 6> kCallFields = {"cmd",     "callback", "error",
                                                         "payload", "options",  kCallKeyField};

// Points into the optional itself, so callers may move out of the member; the error names the
// field, for example "missing field `cmd`".
Result<Json*> required(std::optional<Json>& field, CallField which) {
  if (!field) {
    return fail("missing field `" + std::string(kCallFields[which]) + "`");
  }
  return &*field;
}

Result<std::uint32_t> u32_field(std::optional<Json>& field, CallField which) {
  auto value = required(field, which);
  if (!value) return value.error();
  const Json& number = **value;
  // Only integers the JSON library holds as unsigned pass; a negative number, a float such as 3.0,
  // or 4294967296 (one above the 32-bit maximum) is refused.
  if (!number.is_number_unsigned() ||
      number.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return fail("invalid value for field `" + std::string(kCallFields[which]) +
                "`: expected an unsigned 32-bit integer");
  }
  return static_cast<std::uint32_t>(number.get<std::uint64_t>());
}

// Moves the text out of the field, which is read once.
Result<std::string> take_string_field(std::optional<Json>& field, CallField which) {
  auto value = required(field, which);
  if (!value) return value.error();
  if (!(*value)->is_string()) {
    return fail("invalid type for field `" + std::string(kCallFields[which]) +
                "`: expected a string");
  }
  // Moving leaves the member's string empty, so the field must not be read again.
  return std::move(*(*value)->get_ptr<Json::string_t*>());
}

Status read_options(const std::optional<Json>& field, MessageCall& call) {
  // An absent or null options member leaves the headers and the flag at their defaults; members
  // other than headers and customProtocolIpcBlocked are ignored.
  if (!field || field->is_null()) {
    return {};
  }
  const Json* options = &*field;
  if (!options->is_object()) {
    return fail("invalid type for field `options`: expected an object");
  }
  if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
    if (!headers->is_object()) {
      return fail("invalid type for field `headers`: expected an object");
    }
    // Headers are appended in the object's iteration order; the first non-string value refuses the
    // whole call, and the headers already added go with the discarded call.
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
  // When the text is large and the payload is an array or an object, it arrives in `deferred` and
  // its slot in `values` stays empty.
  auto read = read_object_members(text, kCallFields, kPayload);
  if (!read) return read.error();
  if (!read->is_object) {
    return fail("invalid type: expected a call object");
  }
  std::vector<std::optional<Json>>& fields = read->values;
  MessageCall call;
  auto command = take_string_field(fields[kCommand], kCommand);
  if (!command) return command.error();
  call.command = std::move(*command);
  auto callback = u32_field(fields[kCallback], kCallback);
  if (!callback) return callback.error();
  call.callback = *callback;
  auto error = u32_field(fields[kError], kError);
  if (!error) return error.error();
  call.error = *error;
  // A deferred payload counts as present, so the missing-field check applies only to a payload
  // that was built.
  if (read->deferred != nullptr) {
    call.payload = std::move(read->deferred);
  } else {
    auto payload = required(fields[kPayload], kPayload);
    if (!payload) return payload.error();
    call.payload = std::move(**payload);
  }
  if (Status options = read_options(fields[kOptions], call); !options) {
    return options.error();
  }
  // Because the fields are checked in this order, a call missing both `cmd` and the key reports
  // `cmd`.
  auto key = take_string_field(fields[kKey], kKey);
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
  // A successful byte payload takes the channel whenever the target allows it, before any text is
  // made for it.
  if (reply.ok && target.channel_allowed && bytes) return std::nullopt;
  const std::string_view json = payload_json_text(reply.payload, scratch);
  // Errors always go inline to the error id, whatever the channel allows.
  if (!reply.ok) return InlineReply{target.error, json};
  // With the channel allowed, a success of "[1,2]" goes through the channel, while "42" goes
  // inline to target.callback.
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
  // `scratch` must outlive this call, since inline_form->json may view it.
  if (std::optional<InlineReply> inline_form = inline_reply(reply, target, scratch)) {
    return inline_callback_script(inline_form->id, inline_form->json);
  }
  return channel_send_script(target.callback, reply.payload, store, std::nullopt, owner);
}

std::optional<std::string> message_reply_value(InvokeReply& reply,
                                               const MessageReplyTarget& target) {
  std::string scratch;
  std::optional<InlineReply> inline_form = inline_reply(reply, target, scratch);
  if (!inline_form) return std::nullopt;
  // The JSON text is the written reply's own or the scratch's, whole: the id goes in front of it
  // there, within the room the writer left at its end.
  auto* written = std::get_if<JsonText>(&reply.payload);
  // Moves the text out of the reply instead of copying it; inline_form->json is not read after
  // this. With id 7 and text "[1]", the result is "7 [1]".
  std::string value = written != nullptr ? std::move(written->text) : std::move(scratch);
  value.insert(0, std::to_string(inline_form->id) + ' ');
  return value;
}

InvokeResponder make_message_responder(MessageReplyTarget target,
                                       std::shared_ptr<WebViewLink> webview,
                                       std::shared_ptr<ParkedReplyStore> store,
                                       platform::MessageReply answer) {
  // Shared by every copy of the responder, so exchange(true) lets only the first reply through,
  // even across threads.
  auto used = std::make_shared<std::atomic<bool>>(false);
  // Read when the responder is made, so the answer names the document the message arrived in even
  // if the page has navigated since.
  const std::uint64_t arrived_in = webview->document();
  return [target, webview = std::move(webview), store = std::move(store), used, arrived_in,
          answer = std::move(answer)](InvokeReply reply) mutable {
    if (used->exchange(true)) {
      return;
    }
    InvokeReply sent = written_reply(std::move(reply));
    if (answer) {
      if (std::optional<std::string> value = message_reply_value(sent, target)) {
        // Used once (see `used`): the answer moves on with the reply.
        webview->run_on_main_thread(
            [webview, answer = std::move(answer), value = std::move(*value), arrived_in]() mutable {
              // The web view may be gone by the time the main thread runs this, and the answer is
              // then dropped.
              if (webview->alive()) {
                webview->send_answer(std::move(answer), std::move(value), arrived_in);
              }
            });
        return;
      }
    }
    // Script replies go to the document that is current now, and that document also owns any data
    // parked in the store.
    const std::uint64_t owner = webview->document();
    evaluate_for_document(*webview, message_reply_script(sent, target, *store, owner), owner,
                          *store);
  };
}

}  // namespace tarnwell::bridge
