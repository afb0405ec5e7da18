/*
 * Creates and compares call keys. generate draws kByteCount random bytes from the platform,
 * encodes them as Z85 text through from_bytes and wipes its local copy. matches checks presented
 * text against that key.
 */
#include "framework/bridge/call_key.h"

#include "framework/bridge/z85.h"
#include "framework/platform/platform.h"

namespace tarnwell::bridge {

Result<CallKey> CallKey::generate(const platform::Platform& platform) {
  std::array<std::uint8_t, kByteCount> bytes{};
  if (Status drawn = platform.random_bytes(bytes); !drawn) {
    return drawn.error();
  }
  CallKey key = from_bytes(bytes);
  // Zeroed so the raw bytes do not stay in memory once the text is made.
  bytes.fill(0);
  return key;
}

CallKey CallKey::from_bytes(const std::array<std::uint8_t, kByteCount>& bytes) {
  // 16 bytes are a whole number of Z85 groups, so encoding cannot fail.
  return CallKey(z85_encode(bytes).value());
}

bool CallKey::matches(std::string_view candidate) const {
  // Only a length difference ends the comparison early.
  if (candidate.size() != text_.size()) {
    return false;
  }
  unsigned char difference = 0;
  for (std::size_t at = 0; at < text_.size(); ++at) {
    difference |= static_cast<unsigned char>(text_[at] ^ candidate[at]);
  }
  return difference == 0;
}

}  // namespace tarnwell::bridge
