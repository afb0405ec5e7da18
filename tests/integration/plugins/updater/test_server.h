// Test support for the updater against real HTTPS: a throwaway CA and server certificates made
// with the openssl command, the scripted update server (update_server.py), and minisign keys.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/updater/http_client.h"
#include "plugins/updater/update.h"

namespace tarnwell::updater::test {

// A client as the program builds it for version `version` of "Tarnwell", pointed at the test CA
// instead of the system store.
UpdateClient update_client_for(const std::vector<std::string>& endpoints,
                               InstallerKind kind = InstallerKind::Nsis,
                               const char* version = "0.1.0");

// A fresh folder removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a shell command; fails the test (and returns false) when it does not exit with 0.
bool run_command(const std::string& command);
std::string read_file(const std::filesystem::path& path);
// The process's resident set size at its peak since the last call (or since it started), in bytes.
std::uint64_t peak_resident_bytes_since_last_call();
void write_file(const std::filesystem::path& path, std::string_view contents);
std::string base64(std::string_view bytes);

// Made once per test process.
struct TestPki {
  std::filesystem::path ca;         // the CA certificate the client is pointed at
  std::filesystem::path cert, key;  // for localhost and 127.0.0.1
  std::filesystem::path other_name_cert, other_name_key;  // for "other.test" only
};
const TestPki& test_pki();

struct Route {
  Route(int status_code = 200, HeaderList response_headers = {}, std::string response_body = {},
        bool send_chunked = false, std::optional<std::size_t> truncate_after = std::nullopt)
      : status(status_code),
        headers(std::move(response_headers)),
        body(std::move(response_body)),
        chunked(send_chunked),
        truncate(truncate_after) {}

  int status = 200;
  HeaderList headers;
  std::string body;
  bool chunked = false;
  std::optional<std::size_t> truncate;  // send only this many body bytes, then drop the connection
  bool endless = false;                 // send the body again and again, chunked
  std::optional<std::uint64_t> zeros;   // send this many zero bytes instead of the body
  // Send the body this many bytes at a time, pausing this long in between.
  std::optional<std::pair<std::size_t, double>> pace;
};

struct RecordedRequest {
  std::string path;
  std::string query;
  std::string version;
  HeaderList headers;
  std::optional<std::string> header(std::string_view name) const;
};

class UpdateServer {
 public:
  // kNone serves plain http.
  enum class Certificate { kForLoopback, kForOtherName, kNone };
  explicit UpdateServer(const std::map<std::string, Route>& routes,
                        Certificate certificate = Certificate::kForLoopback);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  // "https://127.0.0.1:<port>" (or "http://" without a certificate) followed by `path_and_query`.
  std::string url(std::string_view path_and_query) const;
  std::vector<RecordedRequest> requests() const;
  std::size_t count_requests_to(std::string_view path) const;

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string scheme_ = "https";
};

// An https URL on a loopback port where nothing listens.
std::string refused_url(std::string_view path);

struct MinisignKey {
  std::string public_key_base64;  // base64 of the public key file, as the "pubkey" setting holds it
  std::filesystem::path secret_key;
};
MinisignKey make_minisign_key(const std::filesystem::path& folder);
enum class SignatureForm { kPrehashed, kLegacy };
// base64 of the .minisig file for `data`, as a manifest's "signature" holds it.
std::string minisign_signature(const MinisignKey& key, std::string_view data,
                               const std::filesystem::path& folder,
                               SignatureForm form = SignatureForm::kPrehashed);
// The same for the contents of `file`.
std::string minisign_signature_of_file(const MinisignKey& key, const std::filesystem::path& file,
                                       SignatureForm form = SignatureForm::kPrehashed);

}  // namespace tarnwell::updater::test
