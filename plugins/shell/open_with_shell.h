// The shell's open operation: the open rule, then the desktop's default handler or a named program.
#pragma once

#include <optional>
#include <string>

#include "framework/core/result.h"
#include "framework/platform/desktop_opener.h"
#include "plugins/shell/open_rule.h"

namespace tarnwell::shell {

// What a page asked to open: the path (an address or a file system path) and, optionally, the
// program to open it with (a name parse_program_name gave).
struct OpenRequest {
  std::string path;
  std::optional<std::string> program;
};

// Opens `request.path` once `rule` admits it (without a rule nothing is admitted). The errors are
// the texts the page gets: "Scoped command argument at position 0 was found, but failed regex
// validation <rule>" or "Scoped shell IO error: <message>". `opener` may be null when the platform
// has none; then only opening with a program works.
Status open_with_shell(const std::optional<OpenRule>& rule, const OpenRequest& request,
                       platform::DesktopOpener* opener);

// Opens `path` with its default handler; a folder is shown in the file manager first, and opened
// with its default handler only when that fails.
Status open_default(const std::string& path, platform::DesktopOpener& opener);

// Starts `program` with `path` as its one argument.
Status open_with_program(const std::string& path, const std::string& program);

// The parameter text that hands `path` to a Windows program as one argument.
std::string windows_program_parameters(const std::string& path);

}  // namespace tarnwell::shell
