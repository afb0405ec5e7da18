// Malformed signature material; real signatures are checked against the minisign tool in the
// integration tests.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "plugins/updater/signature.h"

namespace tarnwell::updater {
namespace {

// Encodes text as padded base64 with the original alphabet, the form the updater's public key and
// signature arrive in.
std::string base64(std::string_view text) {
  // sodium_base64_ENCODED_LEN counts a terminating NUL, so the buffer is one byte longer than the
  // encoded text; for one input byte it is 5: four characters and the NUL.
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                    text.size(), sodium_base64_VARIANT_ORIGINAL);
  // Drops that NUL so the string holds only the base64 characters.
  out.resize(out.size() - 1);
  return out;
}

// The updater key of this program, as configured.
constexpr std::string_view kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgOTJGNTczOTlDNTFGRDIzRQpSV1ErMGgvRm1YUDFr"
    "djdkZVhrb3VYUkh1akdZYmdsblNYVzZYVmdvTDh5RzkyRzVqYWl0eFZraAo=";

// One malformed input and the exact message it must produce; name becomes the test's suffix
// through the lambda at the end of the instantiation, so it must be unique and made of letters,
// digits or underscores.
struct TextCase {
  std::string name;
  std::string pubkey;
  std::string signature;
  std::string expected;
};

class MalformedSignatureMaterial : public testing::TestWithParam<TextCase> {};

TEST_P(MalformedSignatureMaterial, IsRefusedWithItsReason) {
  const std::uint8_t data[] = {1, 2, 3};
  // The three data bytes are arbitrary: every case must be refused before or at the signature
  // check, whatever the data.
  const Status status = verify_update_signature(data, GetParam().pubkey, GetParam().signature);
  ASSERT_FALSE(status.ok());
  // The message is compared exactly, so each case pins the wording of one refusal.
  EXPECT_EQ(status.error().message, GetParam().expected);
}

// The key id of the configured key, as stored (little-endian).
const std::string kConfiguredKeyId("\x3E\xD2\x1F\xC5\x99\x73\xF5\x92", 8);

// Builds an encoded signature line of 2 algorithm bytes, 8 key id bytes and 64 signature bytes of
// 0x01, 74 bytes in all before encoding.
std::string signature_line(std::string_view algorithm, const std::string& key_id) {
  return base64(std::string(algorithm) + key_id + std::string(64, '\x01'));
}
// With the "ED" tag and the configured key id, this line passes the algorithm and key id checks;
// its 0x01 bytes cannot verify.
const std::string kSigLine = signature_line("ED", kConfiguredKeyId);
// The global signature line: 64 bytes of 0x02, present only so the file has all its lines.
const std::string kGlobal = base64(std::string(64, '\x02'));

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSignatureMaterial,
    testing::Values(
        TextCase{"KeyNotBase64", "not base64!", base64("x"), "the public key is not valid base64"},
        TextCase{"KeyUnpadded", std::string(kPublicKey.substr(0, kPublicKey.size() - 1)),
                 base64("x"), "the public key is not valid base64"},
        TextCase{"KeyWithNewline", std::string(kPublicKey) + "\n", base64("x"),
                 "the public key is not valid base64"},
        TextCase{"KeyNotUtf8", base64("untrusted comment: \xFF\nRWQ=\n"), base64("x"),
                 "the public key is not valid UTF-8"},
        TextCase{"KeyWithoutComment",
                 base64("RWQ+0h/FmXP1kv7deXkouXRHujGYbglnSXW6XVgoL8yG92G5jaitxVkh\n"), base64("x"),
                 "the public key is not a minisign public key"},
        TextCase{"KeyTooShort", base64("untrusted comment: k\nRWQ+0h/FmXP1kv7d\n"), base64("x"),
                 "the public key is not a minisign public key"},
        TextCase{"SignatureNotBase64", std::string(kPublicKey), "%%%%",
                 "the signature is not valid base64"},
        TextCase{"SignatureNotUtf8", std::string(kPublicKey), base64("\xC3\x28"),
                 "the signature is not valid UTF-8"},
        TextCase{"SignatureEmpty", std::string(kPublicKey), "",
                 "the signature is not a minisign signature"},
        TextCase{"SignatureWithoutTrustedComment", std::string(kPublicKey),
                 base64("untrusted comment: s\n" + kSigLine + "\ncomment: t\n" + kGlobal + "\n"),
                 "the signature is not a minisign signature"},
        TextCase{"SignatureWithoutGlobal", std::string(kPublicKey),
                 base64("untrusted comment: s\n" + kSigLine + "\ntrusted comment: t\n"),
                 "the signature is not a minisign signature"},
        TextCase{"SignatureOfOtherKeyId", std::string(kPublicKey),
                 base64("untrusted comment: s\n" + signature_line("ED", std::string(8, 'k')) +
                        "\ntrusted comment: t\n" + kGlobal + "\n"),
                 "the signature was made with another key than the configured public key"},
        TextCase{"SignatureUnknownAlgorithm", std::string(kPublicKey),
                 base64("untrusted comment: s\n" + signature_line("Ex", kConfiguredKeyId) +
                        "\ntrusted comment: t\n" + kGlobal + "\n"),
                 "the signature is not a minisign signature"},
        TextCase{
            "SignatureBadBytes", std::string(kPublicKey),
            base64("untrusted comment: s\n" + kSigLine + "\ntrusted comment: t\n" + kGlobal + "\n"),
            "the signature does not match the update package"}),
    [](const testing::TestParamInfo<TextCase>& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace tarnwell::updater
