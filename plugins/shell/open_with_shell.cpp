/*
 * Carries out an open request: the open rule is checked first, then the path goes to a named
 * program or to the desktop's opener. open_with_shell picks the branch. open_default and
 * open_with_program do the work and turn their failures into the "Scoped shell IO error" text. A
 * missing rule refuses every path before either branch is reached.
 */
#include "plugins/shell/open_with_shell.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "framework/core/windows_command_line.h"
#include "framework/platform/os.h"

namespace tarnwell::shell {

namespace {

Error io_error(std::string_view message) {
  return Error("Scoped shell IO error: " + std::string(message));
}

}  // namespace

Status open_with_shell(const std::optional<OpenRule>& rule, const OpenRequest& request,
                       platform::DesktopOpener* opener) {
  if (!rule || !rule->admits(request.path)) {
    // Without a rule there is no rule text to name.
    return Error("Scoped command argument at position 0 was found, but failed regex validation " +
                 (rule ? rule->text() : std::string()));
  }
  if (request.program) return open_with_program(request.path, *request.program);
  if (opener == nullptr) return io_error("this desktop has no default handlers");
  return open_default(request.path, *opener);
}

Status open_default(const std::string& path, platform::DesktopOpener& opener) {
  std::error_code unreadable;
  // The error code keeps is_directory from throwing, so an unreadable path counts as no folder.
  // Such a path, and a folder whose reveal fails, fall through to the default handler.
  if (std::filesystem::is_directory(path, unreadable) && opener.reveal_folder(path)) return {};
  if (Status opened = opener.open_with_default_handler(path); !opened) {
    return io_error(opened.error().message);
  }
  return {};
}

Status open_with_program(const std::string& path, const std::string& program) {
  // start_program reports failure as a nonzero OS error number. Error number 13, for example,
  // gives strerror(13) + " (os error 13)".
  const int error_number = platform::start_program(program, {path});
  if (error_number != 0) {
    return io_error(std::string(std::strerror(error_number)) + " (os error " +
                    std::to_string(error_number) + ")");
  }
  return {};
}

std::string windows_program_parameters(const std::string& path) {
  return windows_command_line_argument(path, true);
}

}  // namespace tarnwell::shell
