// Helpers for the install-step tests: throwaway folders, zip archives built in memory, a recording
// installer launcher.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plugins/updater/install.h"

namespace tarnwell::updater::testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::vector<std::string> folder_names(const std::filesystem::path& folder);
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& contents);
std::string base64(const std::string& bytes);
std::string decode_base64(const std::string& text);
std::vector<std::uint8_t> bytes_of(const std::string& text);

struct ZipEntry {
  enum class Kind { File, Folder, Symlink };
  std::string name;
  Kind kind = Kind::File;
  std::string contents;  // file data, or the link's target
};

// A zip archive as libarchive writes it, holding exactly these entries under these names.
std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries);

// Records what the install step asks of its services, in order.
class RecordingLauncher : public InstallerLauncher {
 public:
  struct Launch {
    std::string program;
    std::string parameters;
  };
  explicit RecordingLauncher(std::vector<std::string>* events, bool fails = false)
      : events_(events), fails_(fails) {}
  Status start(const std::string& program, const std::string& parameters) override;
  std::vector<Launch> launches;

 private:
  std::vector<std::string>* events_;
  bool fails_;
};

}  // namespace tarnwell::updater::testing_support
