/*
 * Implements the UTF-8 helpers on ICU's UTF-8 macros and case mapping. One private walker,
 * for_each_code_point, feeds checking, repair and decoding, so all three split ill-formed input
 * into the same maximal subparts. unicode_lower repairs its input first and then lower-cases it
 * through an ICU case map, one bounded piece at a time.
 */
#include "framework/core/text.h"

#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/core/panic.h"

namespace tarnwell {
namespace {

// Appended by repair_utf8 in place of each ill-formed subpart.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Calls `visit(value, sequence)` for each code point of `bytes` in order; for a maximal ill-formed
// subpart `value` is negative. ICU takes an int32_t length; a code point is at most four bytes, so
// no more are shown to it at a time and texts of any size work.
template <typename Visit>
void for_each_code_point(std::string_view bytes, Visit visit) {
  while (!bytes.empty()) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length =
        static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), U8_MAX_LENGTH));
    std::int32_t read = 0;
    UChar32 value = 0;
    // U8_NEXT moves `read` past one code point, or past a maximal ill-formed subpart and then sets
    // `value` negative; it always moves at least one byte, so the loop ends.
    U8_NEXT(data, read, length, value);
    visit(value, bytes.substr(0, static_cast<std::size_t>(read)));
    bytes.remove_prefix(static_cast<std::size_t>(read));
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  bool valid = true;
  for_each_code_point(bytes, [&](UChar32 value, std::string_view) { valid = valid && value >= 0; });
  return valid;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  // Reserves the input size because well-formed input comes out unchanged, byte for byte.
  out.reserve(bytes.size());
  for_each_code_point(bytes, [&](UChar32 value, std::string_view sequence) {
    out += value < 0 ? kReplacementCharacter : sequence;
  });
  return out;
}

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count bounds the code point count.
  out.reserve(bytes.size());
  for_each_code_point(bytes, [&](UChar32 value, std::string_view) {
    out += value < 0 ? U'\uFFFD' : static_cast<char32_t>(value);
  });
  return out;
}

std::string encode_utf8(std::u32string_view code_points) {
  std::string out;
  // At least one byte per code point; append grows the string past this as needed.
  out.reserve(code_points.size());
  for (char32_t code_point : code_points) {
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    // U8_APPEND_UNSAFE checks nothing, which is why code_points must be scalar values; it writes
    // at most U8_MAX_LENGTH bytes.
    U8_APPEND_UNSAFE(buffer, length, code_point);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // "%41b" gives "Ab"; "%4" at the end and "%zz" are copied unchanged, and "%%41" gives "%A".
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && is_hex_digit(text[at + 1]) &&
        is_hex_digit(text[at + 2])) {
      out += static_cast<char>(hex_digit_value(text[at + 1]) * 16 + hex_digit_value(text[at + 2]));
      at += 2;
    } else {
      out += text[at];
    }
  }
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Strings of different lengths are never equal, since ranges::equal compares both ranges in
  // full.
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string unicode_lower(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  // Opened with the empty locale name, so the mapping does not depend on any locale setting.
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status),
                                                           &ucasemap_close);
  if (U_FAILURE(status)) panic(std::string("ICU case map unavailable: ") + u_errorName(status));
  // Repaired first so every cut below lands in well-formed text and ICU sees no ill-formed bytes.
  const std::string source = repair_utf8(text);
  // ICU counts in int32_t: longer texts go in pieces cut at code point boundaries.
  constexpr std::size_t kPiece = std::size_t{1} << 24;
  std::string out;
  for (std::size_t at = 0; at < source.size();) {
    // The cut backs off trail bytes so a piece never splits a code point; a cut on the second byte
    // of a two-byte sequence moves back one.
    std::size_t end = std::min(source.size(), at + kPiece);
    while (end < source.size() && U8_IS_TRAIL(static_cast<std::uint8_t>(source[end]))) --end;
    const auto length = static_cast<std::int32_t>(end - at);
    // Room for the piece plus slack; lower-casing can lengthen text, which the overflow retry
    // below handles.
    std::string piece(static_cast<std::size_t>(length) + 8, '\0');
    for (;;) {
      status = U_ZERO_ERROR;
      const std::int32_t written =
          ucasemap_utf8ToLower(map.get(), piece.data(), static_cast<std::int32_t>(piece.size()),
                               source.data() + at, length, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the size it needs; the buffer grows to exactly that and the same
        // piece is mapped again.
        piece.resize(static_cast<std::size_t>(written));
        continue;
      }
      if (U_FAILURE(status)) panic(std::string("ICU lower-casing failed: ") + u_errorName(status));
      piece.resize(static_cast<std::size_t>(written));
      break;
    }
    out += piece;
    at = end;
  }
  return out;
}

}  // namespace tarnwell
