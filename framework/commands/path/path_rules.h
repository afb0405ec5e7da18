// Path arithmetic for the pages, by the rules of one operating system. The Windows rules need no
// Windows call, so they run and are tested on every host; this build answers with the POSIX rules.
// Paths are UTF-8 texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/result.h"

namespace tarnwell::commands::path {

enum class PathRules {
  Windows,  // drive, share and verbatim prefixes; "\" and "/" separate, "\" is written
  Posix,    // "/" separates and is written
};

// The rules this build answers with.
PathRules host_path_rules();

// Appends `path` to `base` the way the system does: an absolute `path` replaces `base`.
std::string push(PathRules rules, std::string base, std::string_view path);

// Drops a leading verbatim prefix ("\\?\") when the rest is an ordinary drive path that means the
// same without it; any other path is returned unchanged.
std::string simplified(PathRules rules, std::string_view path);

// Walks the components: "." goes, ".." removes the previous component. Simplified.
std::string normalized(PathRules rules, std::string_view path);

// The replies of the path commands.
std::string normalize(PathRules rules, std::string_view path);
std::string join(PathRules rules, const std::vector<std::string>& paths);
std::string resolve(PathRules rules, std::string_view current_dir,
                    const std::vector<std::string>& paths);
Result<std::string> dirname(PathRules rules, std::string_view path);
Result<std::string> extname(PathRules rules, std::string_view path);
Result<std::string> basename(PathRules rules, std::string_view path,
                             const std::optional<std::string>& ext);
bool is_absolute(PathRules rules, std::string_view path);

// `path` made safe to append below the resource folder: a root becomes "_root_", ".." becomes
// "_up_", "." and a drive prefix go.
std::string resource_relative(PathRules rules, std::string_view path);

}  // namespace tarnwell::commands::path
