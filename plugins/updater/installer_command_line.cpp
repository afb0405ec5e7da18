/*
 * Builds the command lines for the NSIS installer and for msiexec. Each program argument is first
 * made valid UTF-8 and then escaped by the rules of its target. The mode adds flags, and the
 * result is joined into one parameter text.
 */
#include "plugins/updater/installer_command_line.h"

#include <cstddef>

#include "framework/core/text.h"
#include "framework/core/windows_command_line.h"

namespace tarnwell::updater {

std::string escape_nsis_argument(std::string_view argument) {
  const std::string text = repair_utf8(argument);
  // Quoting is forced when the text is empty or holds a tab, space or slash;
  // `windows_command_line_argument` does the escaping itself.
  const bool quote = text.empty() || text.find_first_of("\t /") != std::string::npos;
  return windows_command_line_argument(text, quote);
}

std::string escape_msi_argument(std::string_view argument) {
  std::string text = repair_utf8(argument);
  // An empty argument becomes four double quotes. Text without a space or quote passes through
  // unchanged.
  if (text.empty()) return "\"\"\"\"";
  if (text.find_first_of(" \"") == std::string::npos) return text;
  std::string escaped;
  escaped.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '"') {
      escaped += "\"\"\"\"";
    } else {
      escaped += c;
    }
  }
  const std::size_t equals = escaped.find('=');
  // For example, -x=a b becomes -x=""a b"", with only the value quoted. The text a b becomes ""a
  // b"".
  if (escaped.starts_with('-') && equals != std::string::npos) {
    return escaped.substr(0, equals) + "=\"\"" + escaped.substr(equals + 1) + "\"\"";
  }
  return "\"\"" + escaped + "\"\"";
}

std::vector<std::string> nsis_installer_arguments(WindowsInstallMode mode,
                                                  const std::vector<std::string>& own_arguments,
                                                  const std::vector<std::string>& installer_args) {
  std::vector<std::string> arguments;
  switch (mode) {
    case WindowsInstallMode::BasicUi:
      break;
    case WindowsInstallMode::Quiet:
      arguments = {"/S", "/R"};
      break;
    case WindowsInstallMode::Passive:
      arguments = {"/P", "/R"};
      break;
  }
  // /UPDATE and /ARGS come in every mode; BasicUi adds nothing before them. The program's
  // arguments come next, escaped, and the configured arguments last, unescaped.
  arguments.emplace_back("/UPDATE");
  arguments.emplace_back("/ARGS");
  for (const auto& argument : own_arguments) arguments.push_back(escape_nsis_argument(argument));
  arguments.insert(arguments.end(), installer_args.begin(), installer_args.end());
  return arguments;
}

std::vector<std::string> msi_installer_arguments(WindowsInstallMode mode,
                                                 std::string_view package_path,
                                                 const std::vector<std::string>& own_arguments,
                                                 const std::vector<std::string>& installer_args) {
  std::vector<std::string> arguments{"/i", "\"" + std::string(package_path) + "\""};
  switch (mode) {
    case WindowsInstallMode::BasicUi:
      arguments.emplace_back("/qb+");
      break;
    case WindowsInstallMode::Quiet:
      arguments.emplace_back("/quiet");
      break;
    case WindowsInstallMode::Passive:
      arguments.emplace_back("/passive");
      break;
  }
  arguments.emplace_back("/promptrestart");
  arguments.insert(arguments.end(), installer_args.begin(), installer_args.end());
  arguments.emplace_back("AUTOLAUNCHAPP=True");
  // With no program arguments this gives LAUNCHAPPARGS="".
  std::string launch_args = "LAUNCHAPPARGS=\"";
  for (std::size_t i = 0; i < own_arguments.size(); ++i) {
    if (i > 0) launch_args += ' ';
    launch_args += escape_msi_argument(own_arguments[i]);
  }
  launch_args += '"';
  arguments.push_back(std::move(launch_args));
  return arguments;
}

std::string msiexec_program(const std::optional<std::string>& system_root) {
  // For example, "C:\Windows" gives "C:\Windows\System32\msiexec.exe".
  if (system_root && is_valid_utf8(*system_root)) return *system_root + "\\System32\\msiexec.exe";
  return "msiexec.exe";
}

// Adds no quoting; each element must already be escaped for its installer.
std::string join_installer_parameters(const std::vector<std::string>& arguments) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments[i];
  }
  return text;
}

}  // namespace tarnwell::updater
