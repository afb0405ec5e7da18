// Proof that a downloaded update package was signed with the key the program carries: minisign
// signatures, both pre-hashed (Ed25519 over the BLAKE2b-512 hash of the data) and legacy (Ed25519
// over the data itself).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "framework/core/result.h"

namespace tarnwell::updater {

// `pubkey_base64` is the base64 of a minisign public key file (the "pubkey" setting);
// `signature_base64` is the base64 of a minisign signature file (the manifest's "signature").
// Succeeds only when both decode to well-formed minisign texts, the key ids agree, the signature
// verifies over `data` and the global signature verifies over the signature and trusted comment.
Status verify_update_signature(std::span<const std::uint8_t> data, std::string_view pubkey_base64,
                               std::string_view signature_base64);

// Signed data that need not be in memory, such as a downloaded file.
struct SignedData {
  // Hands the data to its argument in order, a piece at a time; fails when it cannot be read.
  std::function<Status(const std::function<void(std::span<const std::uint8_t>)>&)> read_pieces;
  // The data whole: only legacy signatures need it, being made over the data itself.
  std::function<Result<std::span<const std::uint8_t>>()> whole;
};
Status verify_update_signature(const SignedData& data, std::string_view pubkey_base64,
                               std::string_view signature_base64);

}  // namespace tarnwell::updater
