/*
 * Looks assets up in the embedded table and inflates them. get binary-searches the sorted asset
 * array with find_by_key and passes the stored stream through brotli_decompress. iterate lists the
 * stored streams unchanged, and csp_hashes joins the global hash list with the page's own. The
 * table copy holds only spans.
 */
#include "framework/assets/asset_provider.h"

#include <algorithm>

#include <brotli/decode.h>

namespace tarnwell::assets {

AssetProvider::AssetProvider(EmbeddedAssetTable table)
    : table_(std::make_unique<const EmbeddedAssetTable>(table)) {}

void AssetProvider::prepare(AppHandle& /*app*/) const {}

std::optional<std::vector<std::uint8_t>> AssetProvider::get(std::string_view key) const {
  // table_ is null only in a moved-from provider.
  if (!table_ || table_->assets.empty()) return std::nullopt;
  const EmbeddedAsset* asset = find_by_key(table_->assets, key);
  if (asset == nullptr) return std::nullopt;
  return brotli_decompress(asset->bytes);
}

std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> AssetProvider::iterate()
    const {
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> pairs;
  if (!table_) return pairs;
  pairs.reserve(table_->assets.size());
  for (const EmbeddedAsset& asset : table_->assets) pairs.emplace_back(asset.key, asset.bytes);
  return pairs;
}

std::vector<std::string_view> AssetProvider::csp_hashes(std::string_view key) const {
  std::vector<std::string_view> hashes;
  if (!table_) return hashes;
  // Global hashes come first. A key without its own entry gets the global list alone, and
  // duplicates are kept.
  hashes.assign(table_->global_csp_hashes.begin(), table_->global_csp_hashes.end());
  if (const HtmlCspHashes* entry = find_by_key(table_->html_csp_hashes, key)) {
    hashes.insert(hashes.end(), entry->hashes.begin(), entry->hashes.end());
  }
  return hashes;
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream) {
  // Owned by unique_ptr with the library's destroy function, so the decoder is freed on every
  // return path.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  // Start at the stored size and double as needed: pages compress to a few times smaller.
  std::vector<std::uint8_t> out(std::max<std::size_t>(stream.size(), 64));
  std::size_t written = 0;
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  for (;;) {
    // Recomputed on each pass because resizing may move the buffer; already decoded bytes stay in
    // place.
    std::uint8_t* next_out = out.data() + written;
    std::size_t available_out = out.size() - written;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Example: a 1000-byte stream starts with 1000 bytes of output and grows to 2000, then 4000,
    // until the stream ends. A 10-byte stream starts at 64.
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;  // bytes after the end of the stream
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the whole stream was given: truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace tarnwell::assets
