#include "framework/core/windows_command_line.h"

#include <cstddef>

namespace tarnwell {

std::string windows_command_line_argument(std::string_view argument, bool enclose) {
  std::string out;
  out.reserve(argument.size() + 2);
  if (enclose) out += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes are literal unless a quote follows; then each one needs its own escape, and the
      // quote one more.
      if (c == '"') out.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    out += c;
  }
  if (enclose) {
    // Trailing backslashes would escape the closing quote.
    out.append(backslashes, '\\');
    out += '"';
  }
  return out;
}

}  // namespace tarnwell
