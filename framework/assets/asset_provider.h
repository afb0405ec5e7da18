// The application's asset provider: the embedded asset table, owned in a heap block of its own,
// and the four operations the framework asks of it. The table is immutable and the operations keep
// no state, so any thread may call them at the same time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/assets/embedded_asset_table.h"

namespace tarnwell {
class AppHandle;
}

namespace tarnwell::assets {

class AssetProvider {
 public:
  explicit AssetProvider(EmbeddedAssetTable table);

  // Called once on the main thread at the first ready event; the embedded table needs nothing.
  void prepare(AppHandle& app) const;

  // The asset stored under exactly `key` (case and the leading "/" count), decompressed into a new
  // buffer; nothing when there is no such key or its stream does not decompress.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // Every (key, stored Brotli bytes) pair in table order, not decompressed.
  std::vector<std::pair<std::string_view, std::span<const std::uint8_t>>> iterate() const;

  // The source hashes of the global list, then those recorded for the HTML asset `key`.
  std::vector<std::string_view> csp_hashes(std::string_view key) const;

 private:
  std::unique_ptr<const EmbeddedAssetTable> table_;
};

// Decompresses one whole Brotli stream; nothing when it is corrupt, truncated or followed by other
// bytes.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace tarnwell::assets
