/*
 * Verifies a minisign signature over an update package against the configured public key. Both
 * inputs arrive as base64 of whole minisign files. Each is decoded, required to be UTF-8, split
 * into lines and parsed into fixed-size arrays, and the key ids are compared before any
 * cryptography runs. Pre-hashed signatures stream the data through BLAKE2b-512 piece by piece,
 * while legacy ones need the data whole. In both cases the global signature over the signature
 * bytes and the trusted comment must also verify. The in-memory overload wraps its span as a
 * SignedData and defers to the streaming one.
 */
#include "plugins/updater/signature.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/text.h"

namespace tarnwell::updater {
namespace {

// Only the prefix of the first and third lines is checked; the rest of the untrusted comment is
// ignored and never verified.
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> key;
};

struct MinisignSignature {
  bool prehashed;
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, crypto_sign_BYTES> signature;
  std::string trusted_comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global_signature;
};

// Strict standard base64 with the padding the standard requires and nothing else in the text.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // The buffer holds three bytes per four characters plus slack for the last group, so 56
  // characters give room for 45 bytes; `length` then receives the true count.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // The null end pointer makes the call fail unless the whole text is consumed, and the null
  // ignore set admits no whitespace, so any trailing characters make decoding fail.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// Base64 of a file, decoded to its text: must be base64 and then UTF-8.
Result<std::string> decode_file_text(std::string_view base64, std::string_view what) {
  const auto bytes = decode_base64(base64);
  // `what` only shapes the error text, e.g. "the public key is not valid UTF-8".
  if (!bytes) return fail("the " + std::string(what) + " is not valid base64");
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return fail("the " + std::string(what) + " is not valid UTF-8");
  return text;
}

// Splits at "\n" and drops one "\r" at the end of each line, as files written on Windows have.
std::vector<std::string_view> split_lines(std::string_view text) {
  // For "a\r\nb\n" this gives "a" and "b". A final newline adds no empty line, and empty text
  // gives no lines at all, which the callers' line-count checks then reject.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Succeeds only when the line decodes to exactly N bytes, so a shorter or longer blob fails rather
// than leaving part of `out` unset.
template <std::size_t N>
bool decode_exact(std::string_view line, std::array<std::uint8_t, N>* out) {
  const auto bytes = decode_base64(line);
  if (!bytes || bytes->size() != N) return false;
  std::memcpy(out->data(), bytes->data(), N);
  return true;
}

// Only the first two lines are read; any further lines are ignored. The 42 decoded bytes are split
// at fixed offsets: 2 for the algorithm tag, 8 for the key id and 32 for the key.
Result<MinisignPublicKey> parse_public_key(std::string_view text) {
  const Error malformed("the public key is not a minisign public key");
  const auto lines = split_lines(text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix)) return malformed;
  // "Ed", the 8-byte key id, then the 32-byte Ed25519 key.
  std::array<std::uint8_t, 2 + 8 + crypto_sign_PUBLICKEYBYTES> raw;
  if (!decode_exact(lines[1], &raw) || raw[0] != 'E' || raw[1] != 'd') return malformed;
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw.data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), raw.data() + 10, key.key.size());
  return key;
}

// Expects the untrusted comment, the signature blob, the trusted comment and the global signature
// in that order; lines beyond the fourth are ignored.
Result<MinisignSignature> parse_signature(std::string_view text) {
  const Error malformed("the signature is not a minisign signature");
  const auto lines = split_lines(text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return malformed;
  }
  // "ED" (pre-hashed) or "Ed" (legacy), the 8-byte key id, then the 64-byte signature.
  std::array<std::uint8_t, 2 + 8 + crypto_sign_BYTES> raw;
  if (!decode_exact(lines[1], &raw) || raw[0] != 'E' || (raw[1] != 'D' && raw[1] != 'd')) {
    return malformed;
  }
  MinisignSignature signature;
  // Only the second tag byte tells the two forms apart, and it later decides whether the data is
  // hashed first.
  signature.prehashed = raw[1] == 'D';
  std::memcpy(signature.key_id.data(), raw.data() + 2, signature.key_id.size());
  std::memcpy(signature.signature.data(), raw.data() + 10, signature.signature.size());
  // Keeps everything after the prefix byte for byte, since the global signature is checked over
  // exactly this text.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  if (!decode_exact(lines[3], &signature.global_signature)) return malformed;
  return signature;
}

// True only when libsodium reports the detached signature valid for this exact message and key.
bool ed25519_verify(const std::array<std::uint8_t, crypto_sign_BYTES>& signature,
                    std::span<const std::uint8_t> message,
                    const std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES>& key) {
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                     key.data()) == 0;
}

}  // namespace

Status verify_update_signature(std::span<const std::uint8_t> data, std::string_view pubkey_base64,
                               std::string_view signature_base64) {
  // Both callbacks capture the span by value, so the caller's buffer only needs to outlive this
  // call; the data is handed over as a single piece.
  const SignedData in_memory{
      [data](const std::function<void(std::span<const std::uint8_t>)>& piece) {
        piece(data);
        return Status();
      },
      [data]() { return Result<std::span<const std::uint8_t>>(data); }};
  return verify_update_signature(in_memory, pubkey_base64, signature_base64);
}

Status verify_update_signature(const SignedData& data, std::string_view pubkey_base64,
                               std::string_view signature_base64) {
  // Only a negative result is failure; repeated initialisation returns a non-negative value, so
  // calling this on every verification is harmless.
  if (sodium_init() < 0) return fail("the signature library could not be initialised");

  auto key_text = decode_file_text(pubkey_base64, "public key");
  if (!key_text) return key_text.error();
  auto key = parse_public_key(*key_text);
  if (!key) return key.error();

  auto signature_text = decode_file_text(signature_base64, "signature");
  if (!signature_text) return signature_text.error();
  auto signature = parse_signature(*signature_text);
  if (!signature) return signature.error();

  // Compared before any signature check, so a mismatched key gets its own error instead of a
  // generic verification failure.
  if (signature->key_id != key->key_id) {
    return fail("the signature was made with another key than the configured public key");
  }

  bool data_verified = false;
  if (signature->prehashed) {
    crypto_generichash_state state;
    // Uses no key and the 64-byte maximum length, which gives the BLAKE2b-512 digest that a
    // pre-hashed signature is made over.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    Status read = data.read_pieces([&state](std::span<const std::uint8_t> piece) {
      crypto_generichash_update(&state, piece.data(), piece.size());
    });
    // A read failure is returned as is, and the hash is left unfinished.
    if (!read) return read;
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest;
    crypto_generichash_final(&state, digest.data(), digest.size());
    data_verified = ed25519_verify(signature->signature, digest, key->key);
  } else {
    // Only this path asks for the data whole; if it cannot be provided, that error is returned
    // unchanged.
    auto whole = data.whole();
    if (!whole) return whole.error();
    data_verified = ed25519_verify(signature->signature, *whole, key->key);
  }
  if (!data_verified) return fail("the signature does not match the update package");

  // The trusted comment is covered by the global signature, made over the signature bytes followed
  // by the comment's text.
  std::vector<std::uint8_t> global_message(signature->signature.begin(),
                                           signature->signature.end());
  global_message.insert(global_message.end(), signature->trusted_comment.begin(),
                        signature->trusted_comment.end());
  // Checked only after the data has verified, so a bad package is reported before a bad trusted
  // comment.
  if (!ed25519_verify(signature->global_signature, global_message, key->key)) {
    return fail("the trusted comment's signature does not verify");
  }
  return {};
}

}  // namespace tarnwell::updater
