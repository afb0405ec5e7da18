// The internal channel group "__bridge_channel__": its one command, "fetch", hands the page a body
// parked in the parked reply store. Admission never refuses it.
#pragma once

#include <memory>

#include "framework/bridge/http_text.h"
#include "framework/bridge/parked_reply_store.h"
#include "framework/core/plugin.h"

namespace tarnwell::bridge {

// The reply of the channel fetch command for a call with `headers`.
InvokeReply fetch_parked_reply(const HeaderList& headers, ParkedReplyStore& store);

class ChannelGroup : public Plugin {
 public:
  explicit ChannelGroup(std::shared_ptr<ParkedReplyStore> store) : store_(std::move(store)) {}

  std::string_view name() const override;
  Status initialize(AppHandle& app, const nlohmann::json* config) override;
  bool handle_call(Invoke& call) override;

 private:
  std::shared_ptr<ParkedReplyStore> store_;
};

}  // namespace tarnwell::bridge
