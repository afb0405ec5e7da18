// The byte-level text rules every reader of outside text shares: UTF-8 checking, repair and
// decoding, percent-decoding, hex digits, ASCII case and Unicode lower-casing. UTF-8 is read as RFC
// 3629 and the WHATWG Encoding Standard read it: overlong forms, surrogates and values past
// U+10FFFF are ill-formed.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every maximal ill-formed subpart replaced by one U+FFFD, as the Unicode Standard
// recommends and the WHATWG decoder does ("\xE2\x82" gives one, "\xC0\x80" two).
std::string repair_utf8(std::string_view bytes);

// The code points of `bytes`, each maximal ill-formed subpart read as one U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

// The UTF-8 form of `code_points`, which must be Unicode scalar values (decode_utf8 gives only
// those).
std::string encode_utf8(std::u32string_view code_points);

constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a hex digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" becomes the byte 0xXY; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// A-Z become a-z; every other byte stays as it is.
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// `text` lower-cased by Unicode's full, locale-independent mapping ("\u212A" gives "k", "\u0130"
// gives "i\u0307"); ill-formed UTF-8 is repaired first.
std::string unicode_lower(std::string_view text);

}  // namespace tarnwell
