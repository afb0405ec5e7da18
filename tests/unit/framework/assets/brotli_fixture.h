// Helpers for tests that build their own asset tables.
#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell::assets::testing {

// Compresses the text at the default quality and window in text mode. The buffer starts at the
// encoder's worst-case size, so one call always has room.
inline std::vector<std::uint8_t> brotli_compress(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  bool done = BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                                    text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                                    &size, out.data());
  // On success the vector shrinks to the bytes written; on failure it is emptied, so callers get
  // an empty result rather than leftover buffer bytes.
  out.resize(done ? size : 0);
  return out;
}

inline std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace tarnwell::assets::testing
