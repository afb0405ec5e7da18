/*
 * Supplies the updater's integration harness: temporary folders, shell and file helpers, a CA and
 * two server certificates made once with the openssl command, a Python update server run as a
 * child process, and minisign keys and signatures. UpdateServer writes its routes as JSON into its
 * own folder, starts the script with those paths, and waits until the script writes the port file.
 * url() builds addresses from the scheme and that port, and requests() reads back the JSON lines
 * the script logs per request. test_pki() is called both by the server and by update_client_for,
 * so the certificates exist before either needs them.
 */
#include "tests/integration/plugins/updater/test_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace tarnwell::updater::test {

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset.
std::string env_or(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Falls back to the working directory, so the server script is then looked up relative to it.
fs::path source_dir() { return env_or("TARNWELL_SOURCE_DIR", "."); }

// Wraps the path in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen). For example, it's becomes 'it'\''s'.
std::string shell_quote(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

}  // namespace

// Goes through read_updater_settings and updater_from_settings as the program does, then overrides
// the installer kind and points the request at the test CA.
UpdateClient update_client_for(const std::vector<std::string>& endpoints, InstallerKind kind,
                               const char* version) {
  nlohmann::json section = {{"endpoints", endpoints}, {"pubkey", "a2V5"}};
  auto settings = read_updater_settings(section);
  EXPECT_TRUE(settings.ok()) << settings.error().message;
  UpdaterSources sources;
  sources.settings = *settings;
  sources.product_name = "Tarnwell";
  sources.version = *parse_semver(version);
  sources.arguments = {"/opt/tarnwell/tarnwell"};
  sources.executable = std::filesystem::path("/opt/tarnwell/tarnwell");
  auto client = updater_from_settings(sources);
  EXPECT_TRUE(client.ok()) << client.error().message;
  client->installer_kind = kind;
  client->request.ca_bundle = test_pki().ca;
  return *client;
}

// Tries random names under the system temp folder. create_directory returns false for a name that
// already exists, so up to 100 attempts are made. If all fail, path_ stays empty and the
// destructor removes nothing.
TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        fs::temp_directory_path() / ("tarnwell-updater-test-" + std::to_string(rd()));
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  ADD_FAILURE() << "cannot create a temporary folder";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

// The same silencing as in the signature test, but it reports with EXPECT, so the caller can go on
// and check the returned bool.
bool run_command(const std::string& command) {
  int rc = std::system((command + " </dev/null >/dev/null 2>&1").c_str());
  EXPECT_EQ(rc, 0) << command;
  return rc == 0;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The VmHWM line reads like "VmHWM:   2048 kB"; stoull skips the leading spaces and stops at the
// unit. The value is in KiB, so 2048 gives 2,097,152 bytes. Without the line the result is 0.
std::uint64_t peak_resident_bytes_since_last_call() {
  std::uint64_t peak_kib = 0;
  std::istringstream status(read_file("/proc/self/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) peak_kib = std::stoull(line.substr(6));
  }
  // Writing 5 to clear_refs starts the peak afresh from the present size.
  std::ofstream("/proc/self/clear_refs") << "5";
  return peak_kib * 1024;
}

// Truncates the file and writes the exact bytes, embedded zero bytes included.
void write_file(const fs::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// Standard base64. Each full 3-byte group becomes 4 characters. One leftover byte gives two
// characters and "==", two leftover bytes give three and "=". For example, "Ma" (0x4D6100) splits
// into 19, 22 and 4, which gives "TWE=". Empty input gives an empty string.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(n >> shift) & 63]);
  }
  if (i + 1 == bytes.size()) {
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return out;
}

const TestPki& test_pki() {
  // Lives until the process ends; the folder goes with the static's destructor.
  static TempDir dir;
  // Made on the first call only; the function-local static makes later calls reuse it. dir is
  // declared first, so its folder is removed only after pki is destroyed.
  static const TestPki pki = [] {
    const fs::path& d = dir.path();
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // A self-signed CA marked CA:TRUE, with a P-256 key and no passphrase (-nodes).
    run_command("openssl req -x509 " + ec + " -keyout " + shell_quote(d / "ca.key") + " -out " +
                shell_quote(d / "ca.pem") +
                " -days 2 -subj '/CN=Tarnwell Updater Test CA'"
                " -addext basicConstraints=critical,CA:TRUE"
                " -addext keyUsage=critical,keyCertSign,cRLSign");
    // Writes an extension file with the given subjectAltName, makes a key and a request, and has
    // the CA sign it as a server certificate.
    auto issue = [&](const std::string& name, const std::string& san) {
      write_file(d / (name + ".ext"),
                 "subjectAltName=" + san +
                     "\nbasicConstraints=CA:FALSE\n"
                     "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
      run_command("openssl req " + ec + " -keyout " + shell_quote(d / (name + ".key")) + " -out " +
                  shell_quote(d / (name + ".csr")) + " -subj '/CN=" + name + "'");
      run_command("openssl x509 -req -in " + shell_quote(d / (name + ".csr")) + " -CA " +
                  shell_quote(d / "ca.pem") + " -CAkey " + shell_quote(d / "ca.key") +
                  " -CAcreateserial -days 2 -out " + shell_quote(d / (name + ".pem")) +
                  " -extfile " + shell_quote(d / (name + ".ext")));
    };
    issue("loopback", "DNS:localhost,IP:127.0.0.1");
    issue("other", "DNS:other.test");
    return TestPki{d / "ca.pem", d / "loopback.pem", d / "loopback.key", d / "other.pem",
                   d / "other.key"};
  }();
  return pki;
}

// Looks the name up through find_header and returns a copy of the value.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  const std::string* value = find_header(headers, name);
  if (value == nullptr) return std::nullopt;
  return *value;
}

UpdateServer::UpdateServer(const std::map<std::string, Route>& routes, Certificate certificate) {
  const TestPki& pki = test_pki();
  nlohmann::json config = nlohmann::json::object();
  for (const auto& [path, route] : routes) {
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : route.headers) headers.push_back({name, value});
    // Bodies travel as hex so that any bytes survive.
    std::string hex;
    for (unsigned char c : route.body) {
      static constexpr char kDigits[] = "0123456789abcdef";
      // Each byte becomes two lowercase hex digits; for example, 0xFF gives "ff" and 'A' gives
      // "41".
      hex += {kDigits[c >> 4], kDigits[c & 15]};
    }
    nlohmann::json entry = {{"status", route.status},
                            {"headers", headers},
                            {"body_hex", hex},
                            {"chunked", route.chunked}};
    // Optional fields are written only when set, so the script sees them as absent otherwise.
    if (route.truncate) entry["truncate"] = *route.truncate;
    if (route.endless) entry["endless"] = true;
    if (route.zeros) entry["zeros"] = *route.zeros;
    // Written as a two-element array: bytes per step, then the pause.
    if (route.pace) entry["pace"] = {route.pace->first, route.pace->second};
    config[path] = entry;
  }
  const fs::path routes_file = dir_.path() / "routes.json";
  const fs::path port_file = dir_.path() / "port";
  write_file(routes_file, config.dump());
  // Starts with an empty log, so requests() finds a file even before the first request.
  write_file(dir_.path() / "requests.log", "");

  bool other = certificate == Certificate::kForOtherName;
  bool plain = certificate == Certificate::kNone;
  if (plain) scheme_ = "http";
  // The script takes its arguments by position: certificate and key ("-" for plain http), routes
  // file, request log, port file.
  std::vector<std::string> args = {
      env_or("TARNWELL_PYTHON", "python3"),
      (source_dir() / "tests/integration/plugins/updater/update_server.py").string(),
      plain ? "-" : (other ? pki.other_name_cert : pki.cert).string(),
      plain ? "-" : (other ? pki.other_name_key : pki.key).string(),
      routes_file.string(),
      (dir_.path() / "requests.log").string(),
      port_file.string()};
  std::vector<char*> argv;
  // argv points into the strings in args, which stay alive until the end of the constructor.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawnp looks the interpreter up on PATH and passes on this process's environment.
  if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " << args[0];
    pid_ = -1;
    return;
  }
  // Polls every 20 ms for up to 20 seconds. If the child exits first, waitpid reaps it and pid_
  // becomes -1, so the destructor sends no signal. On timeout pid_ is kept so the destructor still
  // ends the child, and port_ stays 0.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(port_file)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ADD_FAILURE() << "the update server ended at start-up";
      pid_ = -1;
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the update server did not start";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  port_ = std::stoi(read_file(port_file));
}

// Waits after SIGTERM so the child is reaped before its folder is removed with dir_.
UpdateServer::~UpdateServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

std::string UpdateServer::url(std::string_view path_and_query) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + std::string(path_and_query);
}

// Each non-empty log line is one JSON object; its headers are [name, value] pairs.
std::vector<RecordedRequest> UpdateServer::requests() const {
  std::vector<RecordedRequest> out;
  std::istringstream lines(read_file(dir_.path() / "requests.log"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    auto record = nlohmann::json::parse(line);
    RecordedRequest r;
    r.path = record["path"];
    r.query = record["query"];
    r.version = record["version"];
    for (const auto& h : record["headers"]) r.headers.emplace_back(h[0], h[1]);
    out.push_back(std::move(r));
  }
  return out;
}

std::size_t UpdateServer::count_requests_to(std::string_view path) const {
  std::size_t n = 0;
  for (const auto& r : requests()) n += r.path == path ? 1 : 0;
  return n;
}

std::string refused_url(std::string_view path) {
  // Bind a port, then let it go: nothing listens there afterwards.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves sin_port at 0, so bind gets a free port chosen by the kernel, and
  // getsockname reads that port back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "cannot find a free port";
  }
  int port = ntohs(address.sin_port);
  // Closing the socket frees the port, so connecting to it is refused.
  close(fd);
  return "https://127.0.0.1:" + std::to_string(port) + std::string(path);
}

MinisignKey make_minisign_key(const fs::path& folder) {
  const fs::path pub = folder / "key.pub";
  const fs::path sec = folder / "key.sec";
  // -f overwrites existing key files, and -W leaves the secret key without a password.
  run_command("minisign -G -W -f -p " + shell_quote(pub) + " -s " + shell_quote(sec));
  return MinisignKey{base64(read_file(pub)), sec};
}

std::string minisign_signature(const MinisignKey& key, std::string_view data,
                               const fs::path& folder, SignatureForm form) {
  // Writes into package.bin in the given folder, overwriting that file on every call.
  const fs::path file = folder / "package.bin";
  write_file(file, data);
  return minisign_signature_of_file(key, file, form);
}

std::string minisign_signature_of_file(const MinisignKey& key, const fs::path& file,
                                       SignatureForm form) {
  run_command(std::string("minisign -S ") + (form == SignatureForm::kLegacy ? "-l " : "") + "-s " +
              shell_quote(key.secret_key) + " -m " + shell_quote(file));
  return base64(read_file(fs::path(file.string() + ".minisig")));
}

}  // namespace tarnwell::updater::test
