// The updater's settings reader on arbitrary JSON texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugins/updater/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell::updater;
  auto document =
      tarnwell::read_json_document(std::string_view(reinterpret_cast<const char*>(data), size));
  // Texts that are not valid JSON end the run here, so only parsed documents reach the settings
  // reader.
  if (!document) return 0;
  auto settings = read_updater_settings(*document);
  if (settings) {
    // Each accepted endpoint's href() is called too, and its result discarded.
    for (const auto& endpoint : settings->endpoints) (void)endpoint.href();
  }
  return 0;
}
