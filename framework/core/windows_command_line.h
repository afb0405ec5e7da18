// How one argument is written into a Windows command line so that the C runtime's parser (and
// CommandLineToArgvW) reads it back unchanged. A pure rule, used on every host.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell {

// `argument` with every double quote preceded by a backslash and every run of backslashes before a
// double quote doubled; with `enclose`, inside double quotes, a run of backslashes at its end
// doubled too.
std::string windows_command_line_argument(std::string_view argument, bool enclose);

}  // namespace tarnwell
