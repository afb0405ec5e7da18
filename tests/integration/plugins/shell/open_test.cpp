// The shell's open operation against a desktop the test plays: a private session bus with a fake
// file manager, a default handler for folders in a throwaway XDG home, and a program on PATH, each
// recording what it was asked to open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/platform/gtk/gio_opener.h"
#include "framework/platform/os.h"
#include "plugins/shell/open_with_shell.h"
#include "tests/support/session_bus.h"

namespace tarnwell::shell {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are created first; perms::none means no change after writing, and the
// scripts pass owner_all so they can be run.
void write_file(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::none) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
  if (perms != fs::perms::none) fs::permissions(path, perms);
}

// A missing file reads as no lines, so a record can be polled before its program has written
// anything; each non-empty line must hold one JSON value.
std::vector<nlohmann::json> read_lines(const fs::path& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

// Waits up to 20 s for `path` to hold `count` lines.
std::vector<nlohmann::json> wait_for_lines(const fs::path& path, std::size_t count) {
  // The deadline is fixed once and the file reread every 50 ms; if `count` lines never come,
  // whatever is there after about 20 s is returned and the caller's size check fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto lines = read_lines(path);
  while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lines = read_lines(path);
  }
  return lines;
}

// A program that appends its arguments to `record` as one JSON line.
std::string recorder_script(const fs::path& record) {
  // The record path is embedded as a JSON string literal, which Python reads as the same string,
  // so spaces or quotes in the temp path survive; argv[1:] drops the script's own name.
  return "#!/usr/bin/python3\nimport json, sys\nwith open(" +
         nlohmann::json(record.string()).dump() +
         ", 'a') as out:\n    out.write(json.dumps(sys.argv[1:]) + '\\n')\n";
}

// The desktop, set up once before the first GIO call reads the environment.
class Desktop : public ::testing::Environment {
 public:
  static inline fs::path root;

  void SetUp() override {
    // The process id in the name keeps parallel test runs from sharing a root.
    root = fs::temp_directory_path() / ("tarnwell-shell-open-" + std::to_string(getpid()));
    fs::create_directories(root);
    const fs::path data = root / "data";
    const fs::path config = root / "config";
    // The recording program is made the folder handler in three steps: the script, a desktop entry
    // that runs it with %u for inode/directory, and mimeapps.list naming that entry as the
    // default.
    write_file(root / "bin" / "open-folder", recorder_script(root / "folder-handler.jsonl"),
               fs::perms::owner_all);
    write_file(data / "applications" / "tarnwell-test-folders.desktop",
               "[Desktop Entry]\nType=Application\nName=Folders\nExec=" +
                   (root / "bin" / "open-folder").string() + " %u\nMimeType=inode/directory;\n");
    write_file(config / "mimeapps.list",
               "[Default Applications]\ninode/directory=tarnwell-test-folders.desktop\n");
    write_file(root / "bin" / "firefox", recorder_script(root / "firefox.jsonl"),
               fs::perms::owner_all);
    // GIO reads these on first use, which is why they are set in a global environment ahead of
    // every test; bin goes first on PATH so the recording firefox wins over any installed one.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("PATH", ((root / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);

    bus_.start();
    // A failed bus start is reported as a fatal failure; returning here skips starting a server
    // that would have no bus.
    if (::testing::Test::HasFatalFailure()) return;

    const fs::path ready = root / "file-manager-ready";
    // The script gets its record, a switch file whose presence makes it fail, and a file it
    // creates once it serves.
    const std::string script = std::string(std::getenv("TARNWELL_SOURCE_DIR")) +
                               "/tests/integration/plugins/shell/fake_file_manager.py";
    ASSERT_EQ(platform::start_program("/usr/bin/python3",
                                      {script, (root / "file-manager.jsonl").string(),
                                       (root / "file-manager-fails").string(), ready.string()}),
              0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(ready) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(fs::exists(ready)) << "the fake file manager did not start";
  }

  void TearDown() override {
    // The fake file manager ends with the bus.
    bus_.stop();
    // Removal errors are swallowed through the error_code rather than thrown during teardown.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

 private:
  testing::PrivateSessionBus bus_;
};

const ::testing::Environment* const kDesktop = ::testing::AddGlobalTestEnvironment(new Desktop);

class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing the records makes each test count only its own calls, and removing the switch makes
    // the file manager succeed unless a test writes it again.
    for (const char* name :
         {"file-manager.jsonl", "folder-handler.jsonl", "firefox.jsonl", "file-manager-fails"}) {
      fs::remove(Desktop::root / name);
    }
  }

  std::unique_ptr<platform::DesktopOpener> opener_ = platform::gtk::create_gio_opener();
};

// No percent-encoding is done, so callers pass names already written as they appear in the URI,
// such as "a%20folder".
std::string file_uri(const fs::path& path) { return "file://" + path.string(); }

TEST_F(ShellOpen, AFolderIsShownInTheFileManagerWithItselfSelected) {
  const fs::path folder = Desktop::root / "a folder";
  fs::create_directories(folder);
  ASSERT_TRUE(open_default(folder.string(), *opener_));
  // Read without waiting: the file manager's record is expected to exist once open_default has
  // returned.
  auto calls = read_lines(Desktop::root / "file-manager.jsonl");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["uris"], nlohmann::json::array({file_uri(Desktop::root / "a%20folder")}));
  EXPECT_EQ(calls[0]["startup_id"], "");
  // The pause gives a wrongly started folder handler time to write its record before its absence
  // is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(Desktop::root / "folder-handler.jsonl"));
}

TEST_F(ShellOpen, AFolderGoesToItsDefaultHandlerWhenTheFileManagerFails) {
  const fs::path folder = Desktop::root / "fallback";
  fs::create_directories(folder);
  // An empty file is enough: the fake file manager fails while this file exists.
  write_file(Desktop::root / "file-manager-fails", "");
  ASSERT_TRUE(open_default(folder.string(), *opener_));
  // The file manager is still asked once; only its failure sends the folder on to the default
  // handler.
  EXPECT_EQ(read_lines(Desktop::root / "file-manager.jsonl").size(), 1u);
  auto opened = wait_for_lines(Desktop::root / "folder-handler.jsonl", 1);
  ASSERT_EQ(opened.size(), 1u);
  // GIO hands a local file to a handler's %u as its path.
  EXPECT_EQ(opened[0], nlohmann::json::array({folder.string()}));
}

TEST_F(ShellOpen, AProgramGetsThePathAsOneArgumentUnchanged) {
  // Spaces, double quotes, a backslash and single quotes would all be split or changed by
  // shell-style parsing, so arriving as one unchanged argv element shows none was applied.
  const std::string path = R"(https://tarnwell.io/a path "with" quotes\ and 'more')";
  ASSERT_TRUE(open_with_program(path, "firefox"));
  auto started = wait_for_lines(Desktop::root / "firefox.jsonl", 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], nlohmann::json::array({path}));
}

TEST_F(ShellOpen, AHandlerFailureCarriesTheErrorNumberWhereTheSystemGaveOne) {
  const fs::path missing = Desktop::root / "no such file.txt";
  struct Case {
    std::string target;
    std::string ending;
  };
  for (const Case& c : std::vector<Case>{
           // GIO reads the file's type to find its handler: ENOENT behind G_IO_ERROR_NOT_FOUND.
           {missing.string(), ": No such file or directory (os error 2)"},
           // No handler for the scheme: GIO's own refusal, which no error number stands behind.
           {"tarnwell-unhandled:thing", ": Operation not supported"},
       }) {
    Status failed = open_default(c.target, *opener_);
    ASSERT_FALSE(failed) << c.target;
    const std::string& text = failed.error().message;
    EXPECT_TRUE(text.starts_with("Scoped shell IO error: ")) << text;
    EXPECT_TRUE(text.ends_with(c.ending)) << text;
    // Equal first and last positions mean "(os error" occurs at most once (both npos when absent),
    // so the error number is never appended twice.
    EXPECT_EQ(text.find("(os error"), text.rfind("(os error")) << text;
  }
}

}  // namespace
}  // namespace tarnwell::shell
