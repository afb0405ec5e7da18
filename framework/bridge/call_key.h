// The call key: 16 bytes from the operating system's random source, as 20 Z85 characters. Made once
// per process before any web view exists; every call must carry it. It is never written anywhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell::platform {
class Platform;
}

namespace tarnwell::bridge {

class CallKey {
 public:
  static constexpr std::size_t kByteCount = 16;

  static Result<CallKey> generate(const platform::Platform& platform);
  static CallKey from_bytes(const std::array<std::uint8_t, kByteCount>& bytes);

  const std::string& text() const { return text_; }

  // Equal length and equal bytes, in time that does not depend on where they differ.
  bool matches(std::string_view candidate) const;

 private:
  explicit CallKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace tarnwell::bridge
