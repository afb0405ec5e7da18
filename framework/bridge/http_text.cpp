/*
 * Byte-level readers for request text: printable header values, bounded decimal ids, the
 * lower-cased essence of a MIME type, and the path of a URL. Every check works on single ASCII
 * bytes, so any non-ASCII byte counts as not printable and not a token character.
 */
#include "framework/bridge/http_text.h"

#include <algorithm>

#include "framework/core/text.h"

namespace tarnwell::bridge {
namespace {

bool is_http_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

}  // namespace

bool is_visible_header_text(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // DEL and every byte above 0x7E fail, so any UTF-8 multibyte text is refused.
    return byte == '\t' || (byte >= 0x20 && byte <= 0x7E);
  });
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    // The 64-bit sum is checked after each digit, so it cannot overflow before the check;
    // 4294967296 fails at its last digit, while leading zeros pass.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) {
      return std::nullopt;
    }
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::string> mime_essence(std::string_view text) {
  while (!text.empty() && is_http_whitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_http_whitespace(text.back())) text.remove_suffix(1);
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view type = text.substr(0, slash);
  std::string_view subtype = text.substr(slash + 1);
  // Parameters after ';' are dropped: " Text/HTML ; charset=utf-8" gives "text/html", but a space
  // before the slash fails the token check.
  subtype = subtype.substr(0, subtype.find(';'));
  while (!subtype.empty() && is_http_whitespace(subtype.back())) subtype.remove_suffix(1);
  if (!is_token(type) || !is_token(subtype)) {
    return std::nullopt;
  }
  std::string essence;
  essence.reserve(type.size() + 1 + subtype.size());
  for (char c : type) essence += ascii_lower(c);
  essence += '/';
  for (char c : subtype) essence += ascii_lower(c);
  return essence;
}

std::string url_path(std::string_view url) {
  const auto colon = url.find(':');
  // Everything up to the first colon is taken as the scheme; text without a colon is read whole.
  std::string_view rest = colon == std::string_view::npos ? url : url.substr(colon + 1);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto path_start = rest.find_first_of("/?#");
    rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  }
  return std::string(rest.substr(0, rest.find_first_of("?#")));
}

}  // namespace tarnwell::bridge
