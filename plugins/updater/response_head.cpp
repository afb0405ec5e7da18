/*
 * Rebuilds the latest HTTP response head from header lines fed one at a time, and checks its
 * Content-Length value. read_line sorts each line into a status line, the blank end line, a folded
 * continuation or a name-value pair, and drops lines of any other form.
 */
#include "plugins/updater/response_head.h"

#include <charconv>
#include <string>

namespace tarnwell::updater {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// The three digits after the first space of a status line; 0 when they are not digits.
int read_status(std::string_view line) {
  auto space = line.find(' ');
  // Example: "HTTP/1.1 200 OK" has its space at 8 and yields 200; "HTTP/2 20" is too short and
  // yields 0.
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  int status = 0;
  for (char c : line.substr(space + 1, 3)) {
    if (c < '0' || c > '9') return 0;
    status = status * 10 + (c - '0');
  }
  return status;
}

}  // namespace

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
  // from_chars takes no sign for an unsigned type, so the "+" is removed here; "+" alone leaves
  // empty text and fails.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  std::uint64_t total = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), total);
  // from_chars stops quietly at the first letter: "1x2" is no length, not 1.
  if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return total;
}

void ResponseHeadReader::read_line(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    head_ = HttpResponseHead{};
    head_.status = read_status(line);
    complete_ = false;
    return;
  }
  if (trim(line).empty()) {
    complete_ = true;
    return;
  }
  // The non-blank check above ensures that front() has a character.
  if ((line.front() == ' ' || line.front() == '\t') && !head_.headers.empty()) {
    // A folded continuation of the previous header.
    head_.headers.back().second += " ";
    head_.headers.back().second += trim(line);
    return;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  head_.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                             std::string(trim(line.substr(colon + 1))));
}

bool ResponseHeadReader::has_unreadable_length() const {
  auto length = find_header(head_.headers, "Content-Length");
  return length && !parse_content_length(*length);
}

}  // namespace tarnwell::updater
