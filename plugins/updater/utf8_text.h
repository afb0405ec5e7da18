// UTF-8 checks for texts that come from outside: signature material must be valid UTF-8, and
// installer arguments are read the lossy way, each invalid part becoming U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace tarnwell::updater {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every maximal invalid subsequence replaced by one U+FFFD, as the Unicode standard
// recommends.
std::string utf8_lossy(std::string_view text);

}  // namespace tarnwell::updater
