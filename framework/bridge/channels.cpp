/*
 * Builds and sends the scripts that carry channel messages to a page. channel_send_script puts
 * small payloads inline in a callback script and parks larger ones in the ParkedReplyStore for the
 * page to fetch. evaluate_for_document runs the script and drops parked bodies whose document has
 * ended. PageChannel numbers messages with an atomic counter and, when destroyed, sends an end
 * marker holding the count.
 */
#include "framework/bridge/channels.h"

#include "framework/bridge/http_text.h"
#include "framework/bridge/reply_scripts.h"
#include "framework/bridge/webview_link.h"
#include "framework/bridge/wire_names.h"

namespace tarnwell::bridge {

std::string channel_send_script(std::uint32_t callback, const ReplyPayload& message,
                                ParkedReplyStore& store, std::optional<std::uint64_t> index,
                                std::uint64_t owner) {
  // With an index the value is wrapped as a numbered channel message; without one it is passed
  // unchanged.
  auto wrap = [&](std::string_view value) {
    return index ? channel_message_expression(value, *index) : std::string(value);
  };
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&message)) {
    // Byte payloads up to kInlineByteLimit go inline as an ArrayBuffer expression; larger ones
    // fall through to parking.
    if (bytes->size() <= kInlineByteLimit) {
      return run_callback_script(callback, wrap(array_buffer_expression(*bytes)));
    }
  } else {
    std::string scratch;
    // scratch holds the JSON text when the payload must be serialised; the view may point into it.
    const std::string_view json = payload_json_text(message, scratch);
    if (json.size() <= kInlineJsonLimit) {
      return index ? run_callback_script(callback, wrap(json))
                   : inline_callback_script(callback, json);
    }
  }
  // Reached by any payload over its inline limit. The body is parked under owner, so drop_owner
  // can discard it with its document.
  const std::uint32_t data_id = store.park(message, owner);
  return fetch_parked_script(callback, data_id, index);
}

void evaluate_for_document(WebViewLink& webview, std::string script, std::uint64_t owner,
                           ParkedReplyStore& store) {
  // The document may have ended while the script was written, after its bodies were dropped.
  if (webview.document() != owner) {
    store.drop_owner(owner);
  }
  webview.evaluate(std::move(script));
}

std::string channel_end_script(std::uint32_t callback, std::uint64_t count) {
  // Example: after three sends, messages used indices 0 to 2 and the end marker carries index 3.
  return run_callback_script(callback, "{ end: true, index: " + std::to_string(count) + " }");
}

PageChannel::PageChannel(std::uint32_t id, std::shared_ptr<WebViewLink> webview,
                         std::shared_ptr<ParkedReplyStore> store)
    : id_(id), webview_(std::move(webview)), store_(std::move(store)) {}

PageChannel::~PageChannel() { webview_->evaluate(channel_end_script(id_, next_index_.load())); }

void PageChannel::send(const ReplyPayload& message) {
  // fetch_add gives each send its own index even when sends race; the first is 0.
  const std::uint64_t index = next_index_.fetch_add(1);
  // The document is read before the script is built, so a body parked for a document that ends
  // meanwhile is dropped.
  const std::uint64_t owner = webview_->document();
  evaluate_for_document(*webview_, channel_send_script(id_, message, *store_, index, owner), owner,
                        *store_);
}

Result<std::uint32_t> parse_channel_argument(const nlohmann::json& value) {
  // A non-string value is shown by its JSON text in the error, for example 7 gives "invalid
  // channel value `7`".
  const std::string text = value.is_string() ? value.get<std::string>() : json_text(value);
  auto invalid = [&] {
    return fail("invalid channel value `" + text + "`, expected a string in the `" +
                std::string(kChannelArgumentPrefix) + "ID` format");
  };
  if (!value.is_string() || text.rfind(kChannelArgumentPrefix, 0) != 0) {
    return invalid();
  }
  // Example: the prefix followed by "42" gives the id 42.
  const std::string_view digits = std::string_view(text).substr(kChannelArgumentPrefix.size());
  // The page writes the id in decimal without a sign.
  if (digits.empty() || digits.front() == '+') {
    return invalid();
  }
  const auto id = parse_u32_decimal(digits);
  if (!id) {
    return invalid();
  }
  return *id;
}

}  // namespace tarnwell::bridge
