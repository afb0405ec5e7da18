// The user's and the application's folders that pages name by number ("directory" 1 to 23), and
// where each one is on Windows and on Linux.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/commands/path/path_rules.h"
#include "framework/core/result.h"
#include "framework/platform/platform.h"

namespace tarnwell::commands::path {

enum class BaseDirectory : std::uint16_t {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,
  Temp,
  AppConfig,
  AppData,
  AppLocalData,
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

inline constexpr std::uint16_t kLastBaseDirectory = 23;

// A base folder: a known folder of the system, then the application identifier when asked for,
// then a fixed tail.
struct BaseFolder {
  platform::KnownFolder known;
  bool add_identifier = false;
  std::string_view tail;
};

// Where `directory` is under `rules`; nothing for a folder that system does not have.
std::optional<BaseFolder> base_folder(PathRules rules, BaseDirectory directory);

// The system's known folders, as text; nothing when the system gives none.
using KnownFolderLookup = std::function<std::optional<std::string>(platform::KnownFolder)>;

// The folder `directory`, followed by `path` when given ("unknown path" for a folder the system
// does not give). Below the resource folder `path` cannot climb out (see resource_relative).
Result<std::string> resolve_directory(PathRules rules, BaseDirectory directory,
                                      const KnownFolderLookup& lookup, std::string_view identifier,
                                      const std::optional<std::string>& path);

}  // namespace tarnwell::commands::path
