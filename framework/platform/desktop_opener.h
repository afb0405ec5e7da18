// Opening things outside the program the way the desktop would: an address or a file with the
// user's default handler for it, a folder in the file manager. Any thread.
#pragma once

#include <filesystem>
#include <string>

#include "framework/core/result.h"

namespace tarnwell::platform {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;

  // Opens `target`, an address ("https://...", "mailto:...") or a file system path, with the
  // desktop's default handler for it. The error is the desktop's text, with " (os error N)" where
  // the operating system gave an error number.
  virtual Status open_with_default_handler(const std::string& target) = 0;

  // Shows `folder` in the file manager with the folder itself selected.
  virtual Status reveal_folder(const std::filesystem::path& folder) = 0;
};

}  // namespace tarnwell::platform
