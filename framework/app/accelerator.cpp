/*
 * Turns accelerator text into a platform::KeyChord. parse_accelerator cuts the text at each "+"
 * and lowers every part. Each part before the last must be a modifier, which apply_modifier turns
 * into one of the chord's four flags. The last part is the key, which key_symbol maps to an X key
 * symbol name. The first part that cannot be read ends the parse with an error naming it and the
 * whole text.
 */
#include "framework/app/accelerator.h"

#include <array>
#include <string>
#include <utility>

#include "framework/core/text.h"

namespace tarnwell {
namespace {

// Keys with names of their own, and punctuation, by their X key symbol names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> kNamedKeys{{
    {"enter", "Return"},
    {"return", "Return"},
    {"space", "space"},
    {"tab", "Tab"},
    {"escape", "Escape"},
    {"esc", "Escape"},
    {"backspace", "BackSpace"},
    {"delete", "Delete"},
    {"del", "Delete"},
    {"insert", "Insert"},
    {"home", "Home"},
    {"end", "End"},
    {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"arrowup", "Up"},
    {"arrowdown", "Down"},
    {"arrowleft", "Left"},
    {"arrowright", "Right"},
    {"plus", "plus"},
    {"minus", "minus"},
    {"-", "minus"},
    {"=", "equal"},
    {",", "comma"},
    {".", "period"},
    {"/", "slash"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"\\", "backslash"},
    {"`", "grave"},
    {"printscreen", "Print"},
    {"pause", "Pause"},
    {"menu", "Menu"},
}};

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Sets the modifier `name` names on `chord`; false when it is no modifier.
bool apply_modifier(const std::string& name, platform::KeyChord& chord) {
  // The "cmd or ctrl" spellings set only ctrl. Super comes only from super, meta, cmd or command.
  // A modifier written twice just sets its flag again, with no error.
  if (name == "ctrl" || name == "control" || name == "cmdorctrl" || name == "cmdorcontrol" ||
      name == "commandorctrl" || name == "commandorcontrol") {
    chord.ctrl = true;
  } else if (name == "shift") {
    chord.shift = true;
  } else if (name == "alt" || name == "option") {
    chord.alt = true;
  } else if (name == "super" || name == "meta" || name == "cmd" || name == "command") {
    chord.super = true;
  } else {
    return false;
  }
  return true;
}

// The key symbol name of `name` (already lower case), or empty.
std::string key_symbol(const std::string& name) {
  // A single letter or digit is its own symbol and stays lower case, so "Ctrl+Q" gives key "q".
  if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || is_ascii_digit(name[0]))) {
    return name;
  }
  // Function keys take one or two digits after "f": "f4" gives "F4", while "f0" and "f25" give
  // empty. A lone "f" never reaches here, because the single-letter rule above returns it.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!is_ascii_digit(name[i])) return {};
      number = number * 10 + (name[i] - '0');
    }
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
    return {};
  }
  // Linear scan; several spellings may share one symbol, as "esc" and "escape" do.
  for (const auto& [written, symbol] : kNamedKeys) {
    if (written == name) return std::string(symbol);
  }
  return {};
}

}  // namespace

Result<platform::KeyChord> parse_accelerator(std::string_view text) {
  if (text.empty()) return fail("empty accelerator");
  platform::KeyChord chord;
  std::size_t start = 0;
  // Each pass reads one part; start always moves to just past a found "+", and the text's last
  // part returns from inside the loop.
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    // A "+" right at the end of the text is the key itself ("Ctrl++").
    if (plus == text.size() - 1 && plus == start) plus = std::string_view::npos;
    std::string_view token =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    std::string name = lowered(token);
    // Two "+" in a row in mid text give an empty part: "Ctrl++Q" fails here at the part between
    // them. "Ctrl+" fails the same way on its empty last part.
    if (name.empty()) return fail("empty part in accelerator `" + std::string(text) + "`");
    if (name == "+") name = "plus";
    bool last = plus == std::string_view::npos;
    if (!last) {
      if (!apply_modifier(name, chord)) {
        return fail("unknown modifier `" + std::string(token) + "` in accelerator `" +
                    std::string(text) + "`");
      }
      start = plus + 1;
      continue;
    }
    // Only the part after the last "+" is the key, and key_symbol expects it already lowered.
    chord.key = key_symbol(name);
    if (chord.key.empty()) {
      return fail("unknown key `" + std::string(token) + "` in accelerator `" + std::string(text) +
                  "`");
    }
    return chord;
  }
  return fail("accelerator `" + std::string(text) + "` has no key");
}

}  // namespace tarnwell
