// Feeds arbitrary minisign texts (and arbitrary base64 texts) to the signature check.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/updater/signature.h"

namespace {

std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

constexpr std::string_view kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOTJGNTczOTlDNTFGRDIzRQpSV1ErMGgvRm1YUDFr"
    "djdkZVhrb3VYUkh1akdZYmdsblNYVzZYVmdvTDh5RzkyRzVqYWl0eFZraAo=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::uint8_t package[] = {'M', 'Z', 0};
  switch (data[0] % 4) {
    case 0:  // a signature file against the configured key
      (void)tarnwell::updater::verify_update_signature(package, kPublicKey, base64(text));
      break;
    case 1: {  // a public key file; the text also serves as the signature file
      const std::string encoded = base64(text);
      (void)tarnwell::updater::verify_update_signature(package, encoded, encoded);
      break;
    }
    case 2:  // the base64 layer itself
      (void)tarnwell::updater::verify_update_signature(package, text, text);
      break;
    default: {  // the text as signed data, with a signature file from its first half
      const std::string encoded = base64(text.substr(0, text.size() / 2));
      (void)tarnwell::updater::verify_update_signature({data, size}, kPublicKey, encoded);
      break;
    }
  }
  return 0;
}
