// A file replacement leaves none of its hidden files behind, however its process ends: each road
// out runs in a child process while the replacement is under way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/platform/os.h"

namespace tarnwell::platform {
namespace {

using testing::ElementsAre;

class FileReplacementRoadsOut : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "replacement-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    folder_ = name;
    target_ = folder_ / "tarnwell";
    write("old program");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void write(const std::string& contents, const std::filesystem::path& path = {}) const {
    std::ofstream(path.empty() ? target_ : path, std::ios::binary) << contents;
  }
  std::string target_contents() const {
    std::ifstream in(target_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  bool has_hidden_file() const { return names().size() > 1; }

  // Waits (in either process) until a hidden file shows beside the target.
  bool wait_for_hidden_file() const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!has_hidden_file()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // A child that replaces the target by `size` zero bytes on a thread of its own and then calls
  // `after`; its status once it ended.
  template <typename Then>
  int child_replacing(std::size_t size, Then then) const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Zero pages that take no memory until written: the write itself is what takes time.
      void* zeros =
          ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (zeros == MAP_FAILED) ::_exit(90);
      const std::span contents(static_cast<const std::uint8_t*>(zeros), size);
      std::thread([this, contents] {
        auto replaced = FileReplacement::replace(target_, contents);
        if (replaced) {
          // Kept as it is: the previous file stays beside the target until the process ends.
          new FileReplacement(std::move(*replaced));  // NOLINT: leaked on purpose
        }
        ::pause();
      }).detach();
      then();
      ::_exit(91);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  std::filesystem::path folder_;
  std::filesystem::path target_;
};

constexpr std::size_t kSlowWrite = std::size_t{32} << 20;

TEST_F(FileReplacementRoadsOut, EndingTheProcessDuringTheWriteRemovesTheNewFile) {
  const int status = child_replacing(kSlowWrite, [this] {
    if (!wait_for_hidden_file()) ::_exit(92);
    end_process(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_THAT(names(), ElementsAre("tarnwell"));
  EXPECT_EQ(target_contents(), "old program");
}

TEST_F(FileReplacementRoadsOut, AnEndingSignalDuringTheWriteRemovesTheNewFile) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    const int status = child_replacing(kSlowWrite, [this, signal_number] {
      if (!wait_for_hidden_file()) ::_exit(92);
      ::kill(::getpid(), signal_number);
      ::pause();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal_number;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_THAT(names(), ElementsAre("tarnwell")) << signal_number;
    EXPECT_EQ(target_contents(), "old program");
  }
}

TEST_F(FileReplacementRoadsOut, TheKeptPreviousFileGoesWithTheProcess) {
  // Once replaced, the previous file waits beside the target; ending the process removes it and
  // leaves the new file.
  for (const bool by_signal : {false, true}) {
    write("old program");
    const int status = child_replacing(4096, [this, by_signal] {
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (target_contents() == "old program") {
        if (std::chrono::steady_clock::now() > give_up) ::_exit(92);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (names().size() != 2) ::_exit(93);
      if (by_signal) ::kill(::getpid(), SIGTERM);
      end_process(0);
    });
    EXPECT_TRUE(by_signal ? WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << status;
    EXPECT_THAT(names(), ElementsAre("tarnwell"));
    EXPECT_EQ(target_contents(), std::string(4096, '\0'));
  }
}

TEST_F(FileReplacementRoadsOut, StaleFilesOfThisTargetAreRemovedAtTheNextStart) {
  write("left by a killed update", folder_ / ".tarnwell.update-Ab3dE9");
  write("another", folder_ / ".tarnwell.update-zzzzzz");
  write("not ours", folder_ / ".tarnwell.update-long-name");
  write("not ours", folder_ / ".other.update-Ab3dE9");
  remove_stale_replacement_files(target_);
  EXPECT_THAT(names(),
              ElementsAre(".other.update-Ab3dE9", ".tarnwell.update-long-name", "tarnwell"));
  EXPECT_EQ(target_contents(), "old program");
}

TEST_F(FileReplacementRoadsOut, RestoreAndKeep) {
  {
    auto replaced = FileReplacement::replace(target_, std::span<const std::uint8_t>());
    ASSERT_TRUE(replaced.ok()) << replaced.error().message;
    EXPECT_EQ(names().size(), 2u);
    ASSERT_TRUE(replaced->restore().ok());
    EXPECT_FALSE(replaced->restore().ok());
  }
  EXPECT_THAT(names(), ElementsAre("tarnwell"));
  EXPECT_EQ(target_contents(), "old program");
  {
    const std::uint8_t contents[] = {'n', 'e', 'w'};
    auto replaced = FileReplacement::replace(target_, contents);
    ASSERT_TRUE(replaced.ok());
  }
  EXPECT_THAT(names(), ElementsAre("tarnwell"));
  EXPECT_EQ(target_contents(), "new");
}

}  // namespace
}  // namespace tarnwell::platform
