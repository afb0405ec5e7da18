// Runs the Windows install step on arbitrary packages (zip archives above all) in a throwaway
// temporary folder. Whatever the archive holds, nothing may appear outside the update folder, and
// a failed install leaves no folder behind.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/platform/traits.h"
#include "plugins/updater/install.h"

namespace {

class NullLauncher : public tarnwell::updater::InstallerLauncher {
 public:
  tarnwell::Status start(const std::string&, const std::string&) override { return {}; }
};

// A fixed folder in the working folder (the build tree under CTest), emptied at start: the fuzzer
// ends without running exit handlers, so it cannot clean up after itself.
const std::filesystem::path& fuzz_root() {
  static const std::filesystem::path root = [] {
    const auto path = std::filesystem::current_path() / "update_zip_fuzz.work";
    std::filesystem::remove_all(path);
    std::filesystem::create_directory(path);
    return path;
  }();
  return root;
}

std::size_t entry_count(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The temp folder sits one level down, so a climbing entry would land in `fuzz_root()`.
  const std::filesystem::path temp = fuzz_root() / "temp";
  std::filesystem::create_directory(temp);
  NullLauncher launcher;
  tarnwell::updater::InstallRequest request;
  request.app_name = "Tarnwell";
  request.version = "0.2.0";
  tarnwell::updater::InstallServices services;
  services.temp_folder = temp;
  services.launcher = &launcher;
  services.exit_process = [](int) {};
  const tarnwell::Status status = tarnwell::updater::install_update(
      tarnwell::platform::windows_traits(), request, {data, size}, services);
  if (entry_count(fuzz_root()) != 1) std::abort();                 // something escaped
  if (entry_count(temp) != (status.ok() ? 1u : 0u)) std::abort();  // folder kept or removed
  std::filesystem::remove_all(temp);
  return 0;
}
