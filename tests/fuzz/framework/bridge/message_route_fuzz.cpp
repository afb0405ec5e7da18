// Feeds arbitrary texts to the message route's reader, and writes the replies a parsed call could
// get so that the script writers see its values too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/bridge/message_route.h"
#include "framework/bridge/reply_scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto call = tarnwell::bridge::parse_message_call(text);
  if (!call) {
    (void)tarnwell::bridge::json_error_script(call.error().message);
    return 0;
  }
  tarnwell::bridge::ParkedReplyStore store;
  const tarnwell::bridge::MessageReplyTarget target{call->callback, call->error,
                                                    !call->custom_protocol_ipc_blocked};
  (void)tarnwell::bridge::message_reply_script(tarnwell::InvokeReply::success(call->payload),
                                               target, store);
  (void)tarnwell::bridge::message_reply_script(tarnwell::InvokeReply::failure(call->payload),
                                               target, store);
  return 0;
}
