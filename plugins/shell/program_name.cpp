/*
 * Maps a program name sent by a page to the program to start, through a fixed table of twelve
 * accepted lower-case names.
 */
#include "plugins/shell/program_name.h"

#include <array>
#include <utility>

#include "framework/core/text.h"

namespace tarnwell::shell {

namespace {

// Accepted name (lower case) and the program passed on.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPrograms = {{
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "firefox"},
    {"chrome", "google-chrome"},
    {"google chrome", "google-chrome"},
    {"chromium", "chromium"},
    {"safari", "safari"},
}};

}  // namespace

Result<std::string> parse_program_name(std::string_view name) {
  // Lower-casing first makes the lookup case-blind. The failure still quotes the name as sent, not
  // the lowered text.
  const std::string lowered = unicode_lower(name);
  for (const auto& [accepted, program] : kPrograms) {
    if (lowered == accepted) return std::string(program);
  }
  return fail("unknown program " + std::string(name));
}

}  // namespace tarnwell::shell
