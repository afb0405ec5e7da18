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

// Replaces `target` by `contents` atomically: written to a new file beside it, given the same
// permission bits and flushed, then renamed over it. A link is followed, so the file it names is
// replaced. Fails with a message naming the step and the file.
Status replace_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> contents);

// The whole contents of the file at `path`. The error is the system's text alone ("No such file or
// directory", "Is a directory").
Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path);

}  // namespace tarnwell::platform
