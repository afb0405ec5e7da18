#include "framework/platform/os.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "framework/core/thread_name.h"

namespace tarnwell::platform {
namespace {

Error io_error(std::string_view what, const std::filesystem::path& path, int code) {
  return Error(std::string(what) + " " + path.string() + ": " + std::strerror(code));
}

// 0, or the error number of the write that failed.
int write_all(int fd, std::span<const std::uint8_t> contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    contents = contents.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

struct ThreadJob {
  const char* name;
  const std::function<void()>* body;
};

void* run_thread_job(void* data) {
  const auto* job = static_cast<const ThreadJob*>(data);
  name_current_thread(job->name);
  (*job->body)();
  return nullptr;
}

}  // namespace

int process_id() { return static_cast<int>(::getpid()); }

int run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                             const std::function<void()>& body) {
  ThreadJob job{name, &body};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, run_thread_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return rc;
  pthread_join(thread, nullptr);
  return 0;
}

int start_program(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return rc;
  try {
    std::thread([pid] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread for the wait: the ended child stays a zombie until this process ends.
  }
  return 0;
}

int create_private_folder(const std::filesystem::path& folder) {
  return ::mkdir(folder.c_str(), 0700) == 0 ? 0 : errno;
}

std::optional<NewFileFailure> write_new_file(const std::filesystem::path& path,
                                             std::span<const std::uint8_t> contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return NewFileFailure{NewFileFailure::Step::Create, errno};
  int failure = write_all(fd, contents);
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) return NewFileFailure{NewFileFailure::Step::Write, failure};
  return std::nullopt;
}

Status replace_file_atomically(const std::filesystem::path& target,
                               std::span<const std::uint8_t> contents) {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(target, error);
  if (error) return fail("cannot find " + target.string() + ": " + error.message());
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return io_error("cannot read", file, errno);

  // Beside the target, so the rename stays on one file system and is atomic.
  std::string staging =
      (file.parent_path() / ("." + file.filename().string() + ".update-XXXXXX")).string();
  const int fd = ::mkostemp(staging.data(), O_CLOEXEC);
  if (fd < 0) return io_error("cannot create a file beside", file, errno);
  const auto abandon = [&](Error failure) {
    ::close(fd);
    ::unlink(staging.c_str());
    return failure;
  };
  if (const int failure = write_all(fd, contents); failure != 0) {
    return abandon(Error("cannot write " + staging + ": " + std::strerror(failure)));
  }
  if (::fchmod(fd, info.st_mode & 07777) != 0) {
    return abandon(io_error("cannot set the permissions of", staging, errno));
  }
  if (::fsync(fd) != 0) return abandon(io_error("cannot flush", staging, errno));
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(staging.c_str());
    return io_error("cannot write", staging, code);
  }
  if (::rename(staging.c_str(), file.c_str()) != 0) {
    const int code = errno;
    ::unlink(staging.c_str());
    return io_error("cannot replace", file, code);
  }
  // Make the rename itself durable; a failure here leaves the new file in place all the same.
  if (const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  std::vector<std::uint8_t> contents;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return fail(std::strerror(error));
    }
    if (n == 0) break;
    contents.insert(contents.end(), chunk, chunk + n);
  }
  ::close(fd);
  return contents;
}

}  // namespace tarnwell::platform
