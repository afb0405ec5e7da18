// Feeds arbitrary text to the window settings reader: it must answer with settings or an error,
// never crash, and a text it accepts once it accepts again with the same result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/core/window_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = tarnwell::read_window_settings(text);
  if (first.ok()) {
    auto second = tarnwell::read_window_settings(text);
    if (!second.ok() || !(second.value() == first.value())) std::abort();
  }
  return 0;
}
