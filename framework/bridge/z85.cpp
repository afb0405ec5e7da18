/*
 * Encodes bytes as Z85, four bytes at a time, each group becoming five characters from an
 * 85-character alphabet.
 */
#include "framework/bridge/z85.h"

namespace tarnwell::bridge {
namespace {

constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
// sizeof counts the terminating NUL, so 86 means 85 usable characters.
static_assert(sizeof(kAlphabet) == 86);

}  // namespace

Result<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) {
    return fail("Z85 needs a multiple of 4 bytes");
  }
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t at = 0; at < bytes.size(); at += 4) {
    std::uint32_t value = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                          (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    char group[5];
    // Digits are filled from last to first, so the most significant comes first; the value 85
    // gives "00010". Five digits always suffice, since 2^32 - 1 is below 85^5.
    for (int digit = 4; digit >= 0; --digit) {
      group[digit] = kAlphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

}  // namespace tarnwell::bridge
