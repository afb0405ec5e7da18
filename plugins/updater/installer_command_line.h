// The command lines the update installers are started with: the NSIS installer's own arguments and
// msiexec's, including the escaping each of them expects for the program's own arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell::updater {

// The "windows" section's "installMode".
enum class WindowsInstallMode { BasicUi, Quiet, Passive };

// One argument for the NSIS installer's command line (parsed by the C runtime's rules).
std::string escape_nsis_argument(std::string_view argument);

// One argument inside msiexec's LAUNCHAPPARGS="..." property.
std::string escape_msi_argument(std::string_view argument);

// `own_arguments` are the program's arguments without its own path.
std::vector<std::string> nsis_installer_arguments(WindowsInstallMode mode,
                                                  const std::vector<std::string>& own_arguments,
                                                  const std::vector<std::string>& installer_args);

std::vector<std::string> msi_installer_arguments(WindowsInstallMode mode,
                                                 std::string_view package_path,
                                                 const std::vector<std::string>& own_arguments,
                                                 const std::vector<std::string>& installer_args);

// The program that installs an MSI package: "<SYSTEMROOT>\System32\msiexec.exe" when the variable
// is set and valid Unicode, otherwise "msiexec.exe" found by name.
std::string msiexec_program(const std::optional<std::string>& system_root);

// The parameter text handed to the shell: the arguments joined with single spaces.
std::string join_installer_parameters(const std::vector<std::string>& arguments);

}  // namespace tarnwell::updater
