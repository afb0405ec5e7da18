// Response heads come from any server the updater is sent to, redirects included. The input is fed
// line by line as libcurl hands header lines over; the reader must keep up with anything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plugins/updater/response_head.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell::updater;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  ResponseHeadReader reader;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
    reader.read_line(rest.substr(0, length));
    (void)reader.complete();
    (void)reader.has_unreadable_length();
    rest.remove_prefix(length);
  }
  const HttpResponseHead& head = reader.head();
  if (head.status < 0 || head.status > 999) std::abort();

  // A length read is exactly the digits written, leading "+" and zeros aside.
  if (auto length = parse_content_length(text)) {
    std::string_view digits = text.substr(text.front() == '+' ? 1 : 0);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (std::to_string(*length) != digits) std::abort();
  }
  return 0;
}
