// The few POSIX calls the framework, the plugins and the shell make outside the platform backend,
// each behind a name that says what it is for. Error numbers are errno values. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/result.h"

namespace tarnwell::platform {

int process_id();

// Runs `body` on a new thread named `name` with a stack of `stack_bytes` and waits for it to end.
// 0, or the error number when the thread could not be started (then `body` never runs).
int run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                             const std::function<void()>& body);

// Starts `program`, looked up on PATH as a shell would, with `arguments` (each one argument, as
// given) and this process's environment; does not wait for it, and takes its exit status when it
// ends so that no zombie stays behind. 0, or the error number when it could not be started.
int start_program(const std::string& program, const std::vector<std::string>& arguments);

// Creates the folder `folder` readable by its owner alone. 0, or the error number (EEXIST when
// anything of that name is there: an existing folder is never reused).
int create_private_folder(const std::filesystem::path& folder);

// Why write_new_file failed: at creating the file (nothing was made) or at writing it.
struct NewFileFailure {
  enum class Step { Create, Write } step;
  int error_number;
};

// Creates `path`, which must not exist yet, with mode 0644 and writes all of `contents` to it. On
// a write failure the partly written file stays.
std::optional<NewFileFailure> write_new_file(const std::filesystem::path& path,
                                             std::span<const std::uint8_t> contents);

// `target` replaced by new contents while its previous contents stay beside it until the caller
// knows whether the new file is good. The new file is written beside the target (same permission
// bits, flushed) and renamed over it; the previous file is kept as a second link. A link at
// `target` is followed, so the file it names is replaced. Both hidden files are named "." and the
// file's name, ".update-" and six characters; they are removed on every road out of the process:
// when a replacement fails, by end_process, on SIGTERM, SIGINT or SIGHUP (where the signal has
// its default action), and otherwise by remove_stale_replacement_files at the next start.
class FileReplacement {
 public:
  // Fails with a message naming the step and the file; the target is then untouched.
  static Result<FileReplacement> replace(const std::filesystem::path& target,
                                         std::span<const std::uint8_t> contents);
  // The same with the whole of the open file `source` (from its start, whatever its offset) as
  // the new contents, copied by the kernel where the file systems allow it and otherwise a
  // bounded piece at a time: the contents never pass through memory whole.
  static Result<FileReplacement> replace_from_file(const std::filesystem::path& target, int source);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Keeps the new file: the previous one is dropped.
  ~FileReplacement();

  // Puts the previous file back in place of the new one.
  Status restore();

 private:
  FileReplacement(std::filesystem::path file, std::filesystem::path previous, int slot)
      : file_(std::move(file)), previous_(std::move(previous)), slot_(slot) {}
  // Writes the new contents into the open staging file: 0 or the error number.
  using ContentsWriter = std::function<int(int staging)>;
  static Result<FileReplacement> replace_with(const std::filesystem::path& target,
                                              const ContentsWriter& write_contents);

  std::filesystem::path file_;
  std::filesystem::path previous_;  // empty once restored
  int slot_;                        // where end_process and the signal handler find `previous_`
};

// Removes the hidden files a replacement of `target` left beside it when its process ended
// without removing them (killed, or the power went).
void remove_stale_replacement_files(const std::filesystem::path& target);

// Ends the process at once with `code`, without running static destructors (other threads may
// still be running), after removing the files of unfinished replacements and flushing standard
// output and error.
[[noreturn]] void end_process(int code);

// The whole contents of the file at `path`. The error is the system's text alone ("No such file or
// directory", "Is a directory").
Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

// Hands the free pages of every malloc arena back to the system. Memory that a thread freed stays
// with its arena otherwise, for as long as the process lives: worth calling once after a large
// piece of work that will not come again soon, such as the update check.
void release_freed_memory();

// Makes every thread allocate from the one main malloc arena. Call first thing in main, before
// any thread starts. glibc otherwise gives threads arenas of their own, and what the short-lived
// ones keep (the context build's tables, the update check's TLS library state) pins half-empty
// pages there that no other thread's allocations can fill; threads' own caches keep most small
// blocks off the shared arena's lock.
void use_one_malloc_arena();

}  // namespace tarnwell::platform
