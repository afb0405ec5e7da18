#include "plugins/updater/download.h"

#include <charconv>

#include "plugins/updater/signature.h"

namespace tarnwell::updater {

std::optional<std::uint64_t> read_content_length(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  for (char c : *value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return std::nullopt;
  }
  std::string_view digits = *value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t total = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), total);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return total;
}

Result<std::vector<std::uint8_t>> download_update(const UpdateOffer& offer,
                                                  const DownloadChunkCallback& on_chunk,
                                                  const DownloadFinishCallback& on_finish) {
  HeaderList headers = offer.request.headers;
  if (find_header(headers, "Accept") == nullptr) {
    headers.emplace_back("Accept", "application/octet-stream");
  }

  auto http = HttpClient::build(http_client_settings(offer.request));
  if (!http) return http.error();

  int status = 0;
  std::optional<std::uint64_t> total;
  std::vector<std::uint8_t> buffer;
  HttpExchange exchange = http->get(
      offer.download_url.href(), headers,
      [&](const HttpResponseHead& head) {
        status = head.status;
        if (status < 200 || status > 299) return HeadAction::kStop;
        if (const std::string* length = find_header(head.headers, "Content-Length")) {
          total = read_content_length(*length);
        }
        return HeadAction::kReadBody;
      },
      [&](std::span<const std::byte> chunk) {
        if (on_chunk) on_chunk(chunk.size(), total);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
        buffer.insert(buffer.end(), bytes, bytes + chunk.size());
      });

  if (exchange.outcome == HttpExchange::Outcome::kRequestFailed) return Error(exchange.error);
  if (status < 200 || status > 299) {
    auto reason = standard_reason_phrase(status);
    return Error("Download request failed with status: " + std::to_string(status) + " " +
                 std::string(reason ? *reason : "<unknown status code>"));
  }
  if (exchange.outcome == HttpExchange::Outcome::kBodyFailed) return Error(exchange.error);

  if (on_finish) on_finish();
  auto verified = verify_update_signature(buffer, offer.pubkey, offer.signature);
  if (!verified) return verified.error();
  return buffer;
}

}  // namespace tarnwell::updater
