// Texts that the build embeds into the program (tarnwell_embed_text in cmake/TarnwellTargets.cmake
// turns a file into a definition of tarnwell::embedded::SYMBOL). Declare each one you use with
// TARNWELL_EMBEDDED_TEXT(SYMBOL) at namespace scope.
#pragma once

#include <string_view>

#define TARNWELL_EMBEDDED_TEXT(symbol)  \
  namespace tarnwell::embedded {        \
  extern const std::string_view symbol; \
  }  // namespace tarnwell::embedded
