// Signatures made by the minisign tool itself, with key pairs made for the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "framework/platform/traits.h"
#include "plugins/updater/install.h"
#include "plugins/updater/signature.h"
#include "tests/integration/plugins/updater/test_support.h"

namespace tarnwell::updater {
namespace {

using testing::IsEmpty;
using namespace testing_support;

// stdin comes from /dev/null, so any prompt reads end-of-file instead of waiting. The output is
// discarded, and only the exit status decides the result.
void run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
  ASSERT_EQ(status, 0) << "failed: " << command;
}

// Built once for the whole suite and only read by the tests.
struct SignedMaterial {
  std::string package;
  std::string pubkey_a;       // base64 of key A's public key file
  std::string pubkey_b;       // base64 of key B's public key file
  std::string prehashed_sig;  // minisign file texts (not yet base64), made with key A
  // Made with key A in minisign's legacy form (-l), with the same trusted comment as
  // prehashed_sig.
  std::string legacy_sig;
  // Made with key B and without -t, so its trusted comment is whatever minisign writes by default.
  std::string sig_by_b;
};

class MinisignSignatures : public testing::Test {
 protected:
  // Runs once before the suite's tests. The key pairs have to exist before the three signing
  // commands, and the files are read back only after every command has run.
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    const std::string dir = folder_->path().string();
    material_ = new SignedMaterial();
    // The length argument 4 keeps the embedded zero byte, which a plain literal would stop at.
    material_->package =
        std::string("MZ\x90\x00", 4) + "a signed installer\n" + std::string(3000, 'z');
    write_file(dir + "/package.exe", material_->package);
    for (const char* key : {"a", "b"}) {
      // -G makes the pair <name>.pub and <name>.key; -W leaves the secret key without a password,
      // so nothing prompts.
      run("minisign -G -W -p " + dir + "/" + key + ".pub -s " + dir + "/" + key + ".key");
    }
    run("minisign -S -s " + dir + "/a.key -m " + dir + "/package.exe -x " + dir +
        "/prehashed.minisig -t 'version 0.2.0'");
    run("minisign -S -l -s " + dir + "/a.key -m " + dir + "/package.exe -x " + dir +
        "/legacy.minisig -t 'version 0.2.0'");
    run("minisign -S -s " + dir + "/b.key -m " + dir + "/package.exe -x " + dir + "/b.minisig");
    // Public keys are kept as base64 of the whole file, as the pubkey setting holds them.
    // Signatures stay as raw text so tests can edit single lines before encoding them.
    material_->pubkey_a = base64(read_file(dir + "/a.pub"));
    material_->pubkey_b = base64(read_file(dir + "/b.pub"));
    material_->prehashed_sig = read_file(dir + "/prehashed.minisig");
    material_->legacy_sig = read_file(dir + "/legacy.minisig");
    material_->sig_by_b = read_file(dir + "/b.minisig");
  }
  // The material is freed first; deleting the folder removes every key and signature file written
  // there.
  static void TearDownTestSuite() {
    delete material_;
    delete folder_;
  }

  const SignedMaterial& m() const { return *material_; }

  // The update road from a downloaded package on: verify, and install only what verified. The
  // install services record everything, so a refused package must leave no trace at all.
  Status verify_then_install(const std::string& package, const std::string& pubkey,
                             const std::string& signature) {
    const auto bytes = bytes_of(package);
    // A failed verification returns before any install services exist, so a refused package cannot
    // reach install_update.
    if (Status verified = verify_update_signature(bytes, pubkey, signature); !verified) {
      return verified;
    }
    InstallRequest request;
    request.app_name = "Tarnwell";
    request.version = "0.2.0";
    InstallServices services;
    // Every service is local to this fixture. The temp folder is per test, launches go to the
    // recording launcher, and exit_process only appends "exit N" instead of ending the test
    // process.
    services.temp_folder = install_temp_.path();
    services.launcher = &launcher_;
    services.exit_process = [this](int code) { events_.push_back("exit " + std::to_string(code)); };
    return install_update(platform::windows_traits(), request, bytes, services);
  }

  // A refusal must give the exact message and leave the temp folder empty, with no launch and no
  // recorded event.
  void expect_refused_without_trace(const Status& status, const std::string& reason) {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, reason);
    EXPECT_THAT(folder_names(install_temp_.path()), IsEmpty());
    EXPECT_THAT(launcher_.launches, IsEmpty());
    EXPECT_THAT(events_, IsEmpty());
  }

  // The second line of a minisign file, decoded: algorithm, key id, signature.
  static std::string signature_line_bytes(const std::string& file) {
    // If there is no newline, npos + 1 wraps to 0 and the first line is taken.
    const auto start = file.find('\n') + 1;
    const std::string line = file.substr(start, file.find('\n', start) - start);
    return decode_base64(line);
  }

  // Splits on '\n', swaps line `index` and rejoins with a '\n' after every line, so the output
  // always ends in a newline. For example, "a\nb\nc\n" with index 1 and "X" becomes "a\nX\nc\n".
  static std::string replace_line(const std::string& file, int index, const std::string& line) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < file.size()) {
      const auto end = file.find('\n', pos);
      lines.push_back(file.substr(pos, end - pos));
      // When no newline remains, end is npos, substr takes the rest, and pos jumps to the end to
      // stop the loop.
      pos = end == std::string::npos ? file.size() : end + 1;
    }
    lines[static_cast<std::size_t>(index)] = line;
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

  // Suite-wide objects set up in SetUpTestSuite and freed in TearDownTestSuite, so they outlive
  // each test fixture.
  inline static TempFolder* folder_ = nullptr;
  inline static SignedMaterial* material_ = nullptr;
  // Fresh for every test, so the no-trace checks see only that test's effects.
  TempFolder install_temp_;
  std::vector<std::string> events_;
  // Shares events_, so launches and exit calls land in one ordered list.
  RecordingLauncher launcher_{&events_};
};

TEST_F(MinisignSignatures, PrehashedAndLegacySignaturesVerify) {
  // Pins the two-byte algorithm tags, so both signature forms really are exercised.
  ASSERT_EQ(signature_line_bytes(m().prehashed_sig).substr(0, 2), "ED");
  ASSERT_EQ(signature_line_bytes(m().legacy_sig).substr(0, 2), "Ed");
  const auto bytes = bytes_of(m().package);
  EXPECT_TRUE(verify_update_signature(bytes, m().pubkey_a, base64(m().prehashed_sig)).ok());
  EXPECT_TRUE(verify_update_signature(bytes, m().pubkey_a, base64(m().legacy_sig)).ok());
  // Key B's signature verifies against key B, so the material from both keys is sound.
  EXPECT_TRUE(verify_update_signature(bytes, m().pubkey_b, base64(m().sig_by_b)).ok());
}

TEST_F(MinisignSignatures, VerifiedPackageGoesOnToTheInstallStep) {
  ASSERT_TRUE(verify_then_install(m().package, m().pubkey_a, base64(m().prehashed_sig)).ok());
  // One install folder and one launch is the trace a successful install leaves.
  EXPECT_EQ(folder_names(install_temp_.path()).size(), 1u);
  EXPECT_EQ(launcher_.launches.size(), 1u);
}

TEST_F(MinisignSignatures, OneChangedByteIsRefused) {
  for (const std::string* sig : {&m().prehashed_sig, &m().legacy_sig}) {
    // Flips the low bit of the first byte, the byte at index 10 and the last byte, under both
    // signature forms. For example, 'M' (0x4D) becomes 0x4C.
    for (const std::size_t at : {std::size_t{0}, std::size_t{10}, m().package.size() - 1}) {
      std::string changed = m().package;
      changed[at] = static_cast<char>(changed[at] ^ 0x01);
      expect_refused_without_trace(verify_then_install(changed, m().pubkey_a, base64(*sig)),
                                   "the signature does not match the update package");
    }
  }
  // One appended byte is refused too, so a change in length alone is caught.
  expect_refused_without_trace(
      verify_then_install(m().package + "x", m().pubkey_a, base64(m().prehashed_sig)),
      "the signature does not match the update package");
}

// The mismatch is tried both ways, and both are caught by the key id before any signature math
// runs.
TEST_F(MinisignSignatures, SignatureOfAnotherKeyIsRefused) {
  expect_refused_without_trace(
      verify_then_install(m().package, m().pubkey_a, base64(m().sig_by_b)),
      "the signature was made with another key than the configured public key");
  expect_refused_without_trace(
      verify_then_install(m().package, m().pubkey_b, base64(m().prehashed_sig)),
      "the signature was made with another key than the configured public key");
}

TEST_F(MinisignSignatures, SignatureCarryingTheRightKeyIdButMadeByAnotherKeyIsRefused) {
  // Key B's signature relabelled with key A's id: only the Ed25519 check can catch it.
  const std::string a_id = signature_line_bytes(m().prehashed_sig).substr(2, 8);
  std::string raw = signature_line_bytes(m().sig_by_b);
  // With A's id in place, the key-id check passes and only the signature check is left to refuse
  // it.
  raw.replace(2, 8, a_id);
  const std::string relabelled = replace_line(m().sig_by_b, 1, base64(raw));
  expect_refused_without_trace(verify_then_install(m().package, m().pubkey_a, base64(relabelled)),
                               "the signature does not match the update package");
}

TEST_F(MinisignSignatures, WrongKeyIdIsRefused) {
  std::string raw = signature_line_bytes(m().prehashed_sig);
  // Flipping every bit of the first key-id byte makes the key-id comparison refuse it, not the
  // signature check.
  raw[2] = static_cast<char>(raw[2] ^ 0xFF);
  const std::string changed = replace_line(m().prehashed_sig, 1, base64(raw));
  expect_refused_without_trace(
      verify_then_install(m().package, m().pubkey_a, base64(changed)),
      "the signature was made with another key than the configured public key");
}

TEST_F(MinisignSignatures, TamperedTrustedCommentIsRefused) {
  for (const std::string* sig : {&m().prehashed_sig, &m().legacy_sig}) {
    const std::string changed = replace_line(*sig, 2, "trusted comment: version 9.9.9");
    expect_refused_without_trace(verify_then_install(m().package, m().pubkey_a, base64(changed)),
                                 "the trusted comment's signature does not verify");
  }
}

TEST_F(MinisignSignatures, MaterialThatIsNotBase64OrNotUtf8IsRefused) {
  const std::string sig = base64(m().prehashed_sig);
  // The raw file text is passed without encoding, so it fails the base64 check before anything
  // else.
  expect_refused_without_trace(verify_then_install(m().package, m().pubkey_a, m().prehashed_sig),
                               "the signature is not valid base64");
  // The extra "=" makes the padding invalid.
  expect_refused_without_trace(verify_then_install(m().package, m().pubkey_a, sig + "="),
                               "the signature is not valid base64");
  // "@" is not in the base64 alphabet.
  expect_refused_without_trace(verify_then_install(m().package, "@" + m().pubkey_a, sig),
                               "the public key is not valid base64");
  // The untrusted comment is not covered by any signature, yet it must still be UTF-8.
  const std::string not_utf8 = replace_line(m().prehashed_sig, 0, "untrusted comment: \xFF\xFE");
  expect_refused_without_trace(verify_then_install(m().package, m().pubkey_a, base64(not_utf8)),
                               "the signature is not valid UTF-8");
  const std::string key_file = decode_base64(m().pubkey_a);
  // The key file is decoded, edited and encoded again, so it passes the base64 check and fails
  // only the UTF-8 check.
  const std::string key_not_utf8 = replace_line(key_file, 0, "untrusted comment: \xC0\x80");
  expect_refused_without_trace(verify_then_install(m().package, base64(key_not_utf8), sig),
                               "the public key is not valid UTF-8");
}

}  // namespace
}  // namespace tarnwell::updater
