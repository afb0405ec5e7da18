/*
 * Streams the offered package into a temporary file and hands that file back only after its
 * signature checks out. The head callback stops on a non-2xx status and reads the expected length.
 * The chunk callback reports progress and appends each chunk, and the first failed write stops the
 * transfer. After the body, on_finish runs and the signature is checked by reading the file back
 * in pieces.
 */
#include "plugins/updater/download.h"

#include "plugins/updater/response_head.h"
#include "plugins/updater/signature.h"

namespace tarnwell::updater {

std::optional<std::uint64_t> read_content_length(std::optional<std::string_view> value) {
  if (!value) return std::nullopt;
  for (char c : *value) {
    auto byte = static_cast<unsigned char>(c);
    // Any control character other than TAB, and any non-ASCII byte, makes the length unreadable
    // before parse_content_length sees it.
    if (byte != '\t' && (byte < 32 || byte > 126)) return std::nullopt;
  }
  return parse_content_length(*value);
}

Result<PackageFile> download_update(const UpdateOffer& offer, const DownloadChunkCallback& on_chunk,
                                    const DownloadFinishCallback& on_finish,
                                    const std::filesystem::path& folder) {
  HeaderList headers = offer.request.headers;
  if (find_header(headers, "Accept") == nullptr) {
    headers.emplace_back("Accept", "application/octet-stream");
  }

  auto http = HttpClient::build(http_client_settings(offer.request));
  if (!http) return http.error();

  auto file = PackageFile::create(folder);
  if (!file) return file.error();

  int status = 0;
  std::optional<std::uint64_t> total;
  Status written;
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
        // Progress is reported before the write, so the count includes a chunk that then fails to
        // be written.
        if (on_chunk) on_chunk(chunk.size(), total);
        written = file->append(chunk);
        return written.ok();
      });

  if (exchange.outcome == HttpExchange::Outcome::kRequestFailed) return Error(exchange.error);
  // A non-2xx head stopped the exchange before any body arrived. A 404, for example, gives
  // "Download request failed with status: 404 Not Found".
  if (status < 200 || status > 299) {
    auto reason = standard_reason_phrase(status);
    return Error("Download request failed with status: " + std::to_string(status) + " " +
                 std::string(reason ? *reason : "<unknown status code>"));
  }
  // A failed write stopped the transfer, and its own error is returned rather than the exchange's.
  if (!written) return written.error();
  if (exchange.outcome == HttpExchange::Outcome::kBodyFailed) return Error(exchange.error);

  // on_finish runs before verification, so it marks a complete download, not a verified package.
  if (on_finish) on_finish();
  const SignedData from_file{
      [&file](const std::function<void(std::span<const std::uint8_t>)>& piece) {
        return file->read_pieces(piece);
      },
      [&file] { return file->bytes(); }};
  auto verified = verify_update_signature(from_file, offer.pubkey, offer.signature);
  if (!verified) return verified.error();
  return std::move(*file);
}

}  // namespace tarnwell::updater
