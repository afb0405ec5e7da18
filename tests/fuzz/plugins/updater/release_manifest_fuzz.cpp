// Any endpoint answer goes through the JSON reader, the manifest reader and the platform choice;
// each must end in a value or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugins/updater/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwell::updater;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto document = tarnwell::read_json_document(text);
  if (!document) return 0;
  auto manifest = read_release_manifest(*document);
  if (!manifest) return 0;
  for (InstallerKind kind : {InstallerKind::Nsis, InstallerKind::Unknown}) {
    auto chosen = select_release_platform(*manifest, "windows", "x86_64", kind);
    if (chosen) (void)chosen->url.href();
  }
  (void)manifest->version.to_string();
  return 0;
}
