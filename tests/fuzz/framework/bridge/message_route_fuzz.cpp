// Feeds arbitrary texts to the message route's reader, and writes the replies a parsed call could
// get the way the route sends them: as the message's own answer (the inline road), and as the
// evaluated script when the answer takes a callback channel. A reply too deep to write is swapped
// for its failure first, as the responder does.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/bridge/json_nesting.h"
#include "framework/bridge/message_route.h"
#include "framework/bridge/reply_scripts.h"

namespace {

void write_reply(const tarnwell::InvokeReply& reply,
                 const tarnwell::bridge::MessageReplyTarget& target,
                 tarnwell::bridge::ParkedReplyStore& store) {
  tarnwell::InvokeReply sent = tarnwell::bridge::written_reply(reply);
  if (!tarnwell::bridge::message_reply_value(sent, target)) {
    (void)tarnwell::bridge::message_reply_script(sent, target, store);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto call = tarnwell::bridge::parse_message_call(text);
  if (!call) {
    (void)tarnwell::bridge::json_error_script(call.error().message);
    return 0;
  }
  tarnwell::bridge::ParkedReplyStore store;
  // Both answers of the call as it came, and the success once more without the channel road, so
  // that the inline writer sees every payload.
  const tarnwell::bridge::MessageReplyTarget target{call->callback, call->error,
                                                    !call->custom_protocol_ipc_blocked};
  // A message carries JSON, never bytes; a large one's value is built here, as a command would.
  const nlohmann::json& payload = *tarnwell::json_of(call->payload);
  write_reply(tarnwell::InvokeReply::success(payload), target, store);
  write_reply(tarnwell::InvokeReply::failure(payload), target, store);
  write_reply(tarnwell::InvokeReply::success(payload), {call->callback, call->error, false}, store);
  return 0;
}
