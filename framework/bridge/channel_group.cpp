/*
 * Answers the channel fetch command. handle_call claims only calls named as the fetch command and
 * replies through fetch_parked_reply. That function reads the channel id header as an unsigned
 * 32-bit decimal and takes the body parked under it.
 */
#include "framework/bridge/channel_group.h"

#include "framework/bridge/wire_names.h"

namespace tarnwell::bridge {

InvokeReply fetch_parked_reply(const HeaderList& headers, ParkedReplyStore& store) {
  const std::string* header = find_header(headers, kChannelIdHeader);
  std::optional<std::uint32_t> id;
  // A header holding anything outside visible text counts as missing, so it fails the same way as
  // no header.
  if (header != nullptr && is_visible_header_text(*header)) {
    id = parse_u32_decimal(*header);
  }
  if (!id) {
    return InvokeReply::failure("missing channel id header");
  }
  std::optional<ReplyPayload> body = store.take(*id);
  if (!body) {
    return InvokeReply::failure("data not found");
  }
  return InvokeReply::success(std::move(*body));
}

std::string_view ChannelGroup::name() const { return kChannelGroup; }

Status ChannelGroup::initialize(AppHandle& /*app*/, const nlohmann::json* /*config*/) { return {}; }

bool ChannelGroup::handle_call(Invoke& call) {
  if (call.command != kChannelFetchCommandName) {
    // Returning false leaves every other command of this group unanswered here.
    return false;
  }
  call.respond(fetch_parked_reply(call.headers, *store_));
  return true;
}

}  // namespace tarnwell::bridge
