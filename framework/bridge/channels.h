// Channels from native code to a page. A callback channel carries one success reply on the message
// route; a page channel, made by the page and named in a call's arguments, carries a stream of
// indexed messages and an end marker. Small messages are written into the script; larger ones are
// parked and fetched by the page through the call endpoint.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/bridge/parked_reply_store.h"
#include "framework/core/invoke.h"
#include "framework/core/result.h"

namespace tarnwell::bridge {

class WebViewLink;

// The script that sends `message` to callback `callback`: inline for bytes under 1024 and JSON up
// to 8191 bytes, else parked in `store` and fetched. With `index`, the value is wrapped as the
// index-th message of a page channel. Parked data belongs to document `owner`.
std::string channel_send_script(std::uint32_t callback, const ReplyPayload& message,
                                ParkedReplyStore& store, std::optional<std::uint64_t> index,
                                std::uint64_t owner = 0);

// Sends `script` to `webview`'s current document, which it was written for as `owner`; if that
// document went meanwhile, data parked for it is dropped (the page that would fetch it is gone).
void evaluate_for_document(WebViewLink& webview, std::string script, std::uint64_t owner,
                           ParkedReplyStore& store);

// The end marker of a page channel that has sent `count` messages.
std::string channel_end_script(std::uint32_t callback, std::uint64_t count);

class PageChannel {
 public:
  PageChannel(std::uint32_t id, std::shared_ptr<WebViewLink> webview,
              std::shared_ptr<ParkedReplyStore> store);
  // Releasing the last hold sends the end marker.
  ~PageChannel();
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

  std::uint32_t id() const { return id_; }
  // Any thread; each message takes the next index.
  void send(const ReplyPayload& message);

 private:
  const std::uint32_t id_;
  std::shared_ptr<WebViewLink> webview_;
  std::shared_ptr<ParkedReplyStore> store_;
  std::atomic<std::uint64_t> next_index_{0};
};

// The callback id in a channel argument ("__CHANNEL__:" and the id in decimal).
Result<std::uint32_t> parse_channel_argument(const nlohmann::json& value);

}  // namespace tarnwell::bridge
