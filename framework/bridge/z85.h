// Z85 (ZeroMQ RFC 32): 4 bytes, taken big-endian, become 5 characters, most significant first.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/core/result.h"

namespace tarnwell::bridge {

// Fails when the length is not a multiple of 4, which Z85 cannot encode.
Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace tarnwell::bridge
