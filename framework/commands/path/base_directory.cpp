/*
 * Maps each BaseDirectory to a system known folder, an optional application-identifier step and an
 * optional fixed tail, with one table for Windows and one for Linux, where the Linux table falls
 * back to the Windows one for shared cases. resolve_directory looks up that known folder through
 * the caller's lookup, joins the parts and the optional user path, and simplifies the result.
 */
#include "framework/commands/path/base_directory.h"

namespace tarnwell::commands::path {

namespace {

using platform::KnownFolder;

// `plain` adds nothing after the known folder; `below_identifier` adds the application identifier
// and then `tail` when one is given.
BaseFolder plain(KnownFolder known) { return {known, false, {}}; }
BaseFolder below_identifier(KnownFolder known, std::string_view tail = {}) {
  return {known, true, tail};
}

std::optional<BaseFolder> windows_base_folder(BaseDirectory directory) {
  switch (directory) {
    case BaseDirectory::Audio:
      return plain(KnownFolder::Music);
    case BaseDirectory::Cache:
    case BaseDirectory::LocalData:
      return plain(KnownFolder::LocalData);
    case BaseDirectory::Config:
    case BaseDirectory::Data:
      return plain(KnownFolder::RoamingData);
    case BaseDirectory::Document:
      return plain(KnownFolder::Documents);
    case BaseDirectory::Download:
      return plain(KnownFolder::Downloads);
    case BaseDirectory::Picture:
      return plain(KnownFolder::Pictures);
    case BaseDirectory::Public:
      return plain(KnownFolder::Public);
    case BaseDirectory::Video:
      return plain(KnownFolder::Videos);
    case BaseDirectory::Resource:
      return plain(KnownFolder::Executable);
    case BaseDirectory::Temp:
      return plain(KnownFolder::Temp);
    case BaseDirectory::AppConfig:
    case BaseDirectory::AppData:
      return below_identifier(KnownFolder::RoamingData);
    case BaseDirectory::AppLocalData:
    case BaseDirectory::AppCache:
      return below_identifier(KnownFolder::LocalData);
    case BaseDirectory::AppLog:
      // For example, AppLog becomes the local data folder, then the identifier, then "logs".
      return below_identifier(KnownFolder::LocalData, "logs");
    case BaseDirectory::Desktop:
      return plain(KnownFolder::Desktop);
    case BaseDirectory::Home:
      return plain(KnownFolder::Home);
    case BaseDirectory::Template:
      return plain(KnownFolder::Templates);
    case BaseDirectory::Executable:
    case BaseDirectory::Font:
    case BaseDirectory::Runtime:
      // These three have no Windows place, so they yield nothing and resolve to "unknown path".
      break;
  }
  return std::nullopt;
}

// The XDG base and user directories.
std::optional<BaseFolder> linux_base_folder(BaseDirectory directory) {
  switch (directory) {
    case BaseDirectory::Cache:
      return plain(KnownFolder::Cache);
    case BaseDirectory::Config:
      return plain(KnownFolder::Config);
    case BaseDirectory::Data:
      return plain(KnownFolder::LocalData);
    case BaseDirectory::AppConfig:
      return below_identifier(KnownFolder::Config);
    case BaseDirectory::AppData:
      return below_identifier(KnownFolder::LocalData);
    case BaseDirectory::AppCache:
      return below_identifier(KnownFolder::Cache);
    case BaseDirectory::Executable:
      // The executable folder is the fixed ".local/bin" below the home folder, with no identifier
      // added.
      return BaseFolder{KnownFolder::Home, false, ".local/bin"};
    case BaseDirectory::Font:
      return plain(KnownFolder::Fonts);
    case BaseDirectory::Runtime:
      return plain(KnownFolder::Runtime);
    default:
      // This includes AppLocalData and AppLog, which therefore use the Windows local data layout
      // on Linux.
      return windows_base_folder(directory);  // the rest have the same place on both
  }
}

}  // namespace

std::optional<BaseFolder> base_folder(PathRules rules, BaseDirectory directory) {
  return rules == PathRules::Windows ? windows_base_folder(directory)
                                     : linux_base_folder(directory);
}

Result<std::string> resolve_directory(PathRules rules, BaseDirectory directory,
                                      const KnownFolderLookup& lookup, std::string_view identifier,
                                      const std::optional<std::string>& path) {
  std::optional<BaseFolder> folder = base_folder(rules, directory);
  // Both a folder the rules do not have and a known folder the system does not supply end as
  // "unknown path".
  std::optional<std::string> base = folder ? lookup(folder->known) : std::nullopt;
  if (!base) return fail("unknown path");
  std::string out = std::move(*base);
  if (folder->add_identifier) out = push(rules, std::move(out), identifier);
  if (!folder->tail.empty()) out = push(rules, std::move(out), folder->tail);
  if (path) {
    // Under the resource folder the given path goes through resource_relative first; any other
    // folder takes it as given.
    out = push(rules, std::move(out),
               directory == BaseDirectory::Resource ? resource_relative(rules, *path) : *path);
  }
  // Simplification runs last, over the whole joined path.
  return simplified(rules, out);
}

}  // namespace tarnwell::commands::path
