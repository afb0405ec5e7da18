/*
 * Wraps POSIX calls for the framework: reading and writing whole files, starting programs, running
 * a body on a thread with a chosen stack size, and replacing a file so that a crash leaves either
 * the old or the new contents. A replacement writes the new contents to a hidden staging file
 * beside the target and flushes it. It then hard-links the old file under a second hidden name and
 * renames the staging file over the target. The returned FileReplacement holds that link, so
 * restore() can rename it back, and its destructor unlinks it. Each hidden name is recorded in a
 * fixed table of slots before it is created, so end_process and the handlers for SIGTERM, SIGINT
 * and SIGHUP can unlink leftovers; remove_stale_replacement_files clears names left behind in
 * other ways.
 */
#include "framework/platform/os.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "framework/core/thread_name.h"

namespace tarnwell::platform {
namespace {

// `code` must be an errno value saved by the caller before any other call can change errno; the
// message reads like "cannot read /a/b: No such file or directory".
Error io_error(std::string_view what, const std::filesystem::path& path, int code) {
  return Error(std::string(what) + " " + path.string() + ": " + std::strerror(code));
}

// 0, or the error number of the write that failed.
int write_all(int fd, std::span<const std::uint8_t> contents) {
  // A write may store fewer bytes than asked; each partial count shortens the span, and an EINTR
  // retry resends the same remaining bytes.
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

// 0, or the error number of the read or write that failed. Copies `from` from its start.
int copy_whole_file(int from, int to) {
  // In the kernel first; file systems (or kernels) that cannot copy between these two files
  // refuse before the first byte, and then the plain loop copies.
  off_t offset = 0;
  // copy_file_range advances `offset` by itself and returns 0 at the end of `from`; each call asks
  // for at most 1 GiB.
  for (;;) {
    constexpr std::size_t kPiece = 1 << 30;
    const ssize_t copied = ::copy_file_range(from, &offset, to, nullptr, kPiece, 0);
    if (copied == 0) return 0;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    // Only a refusal before any byte has moved falls back to the plain loop; a failure after bytes
    // were copied is returned as an error.
    if (offset == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EBADF)) {
      break;
    }
    return errno;
  }
  // pread reads at `offset` without moving the source descriptor's own position, so the copy
  // starts at byte 0 wherever that descriptor stood.
  std::array<std::uint8_t, 64 * 1024> buffer{};
  for (;;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (const int failure = write_all(to, std::span(buffer.data(), static_cast<std::size_t>(got)));
        failure != 0) {
      return failure;
    }
    offset += got;
  }
}

// Files of unfinished replacements, kept where a signal handler can read them: a slot is claimed
// (1), filled, then published (2); only published paths are removed.
constexpr int kPendingFileSlots = 4;
// `state` is 0 when free, 1 while the owner copies the path in, and 2 once the path may be
// unlinked; the handler only reads slots at 2, so it never sees a half-copied path.
struct PendingFile {
  std::atomic<int> state{0};
  std::array<char, PATH_MAX> path{};
};
// A replacement holds two slots while it runs and one while its FileReplacement lives; when all
// four are taken, track_pending_file answers -1 and the replacement fails instead of creating an
// untracked file.
std::array<PendingFile, kPendingFileSlots> pending_files;  // NOLINT: read by the signal handler

int track_pending_file(const std::string& path) {
  // The copy includes the terminating NUL, so the path must be shorter than PATH_MAX.
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kPendingFileSlots; ++slot) {
    int free = 0;
    PendingFile& pending = pending_files[static_cast<std::size_t>(slot)];
    // The exchange moves a slot from 0 to 1 only if it is still free, so two threads never claim
    // the same slot.
    if (!pending.state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(pending.path.data(), path.c_str(), path.size() + 1);
    pending.state.store(2);
    return slot;
  }
  return -1;
}

void release_pending_file(int slot) {
  // The -1 of a failed track is ignored. Storing 0 frees the slot and stops the handler from
  // unlinking that path.
  if (slot >= 0) pending_files[static_cast<std::size_t>(slot)].state.store(0);
}

// Async-signal-safe.
void remove_pending_files() {
  for (PendingFile& pending : pending_files) {
    if (pending.state.load() == 2) ::unlink(pending.path.data());
  }
}

// Restoring the default action and raising again ends the process by the same signal, so whoever
// waits for it sees the original cause.
void remove_pending_files_and_reraise(int signal_number) {
  remove_pending_files();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Only where the signal would end the process anyway: a handler or SIG_IGN someone set stays.
void remove_pending_files_on_ending_signals() {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    // A handler set with SA_SIGINFO lives in sa_sigaction rather than sa_handler, so that flag
    // alone means some other handler is installed.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = remove_pending_files_and_reraise;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

// The length of the random part of a replacement file's name.
constexpr std::size_t kUniqueSuffixLength = 6;

// For /data/config.json the prefix is /data/.config.json.update-, so staging files and kept links
// are hidden files in the target's own folder.
std::string replacement_file_prefix(const std::filesystem::path& file) {
  return (file.parent_path() / ("." + file.filename().string() + ".update-")).string();
}

// `prefix` and six random letters or digits.
std::string random_replacement_name(const std::string& prefix) {
  // With 62 characters, each of the six draws is device() modulo 62; the mutex serializes calls on
  // the shared static device.
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mutex mutex;
  static std::random_device device;
  std::lock_guard lock(mutex);
  std::string name = prefix;
  for (std::size_t i = 0; i < kUniqueSuffixLength; ++i)
    name += kLetters[device() % kLetters.size()];
  return name;
}

// Creates something under a fresh name starting with `prefix` through `create` (which answers 0
// or an errno). The name is tracked for removal before it exists, so that no road out, a signal
// included, can leave the file behind. Answers the name and its slot.
template <class Create>
Result<std::pair<std::string, int>> create_tracked(const std::string& prefix, const char* what,
                                                   const std::filesystem::path& file,
                                                   Create create) {
  constexpr int kAttempts = 64;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = random_replacement_name(prefix);
    const int slot = track_pending_file(name);
    if (slot < 0) return fail("cannot track " + name + " for removal");
    const int code = create(name);
    if (code == 0) return std::pair(std::move(name), slot);
    // A failed create frees its slot at once; only EEXIST, a collision with an existing name, is
    // worth another random name, up to 64 tries.
    release_pending_file(slot);
    if (code != EEXIST) return io_error(what, file, code);
  }
  return fail(std::string(what) + " " + file.string() + ": every name tried exists");
}

// A second link to `file` under a new name starting with `prefix`, tracked for removal.
Result<std::pair<std::string, int>> keep_previous_file(const std::filesystem::path& file,
                                                       const std::string& prefix) {
  return create_tracked(prefix, "cannot keep the previous file of", file,
                        [&file](const std::string& name) {
                          // link gives the same inode a second name, so the old contents survive
                          // the coming rename without being copied.
                          return ::link(file.c_str(), name.c_str()) == 0 ? 0 : errno;
                        });
}

// Makes renames in `folder` durable; a failure leaves them in place all the same.
void sync_folder(const std::filesystem::path& folder) {
  // Syncing the directory itself is what makes its new entries survive a power loss.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

struct ThreadJob {
  const char* name;
  // Points at the caller's function; it stays valid because run_on_thread_with_stack joins the
  // thread before returning.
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
  // `job` lives in this frame, which stays alive until pthread_join below returns, so the new
  // thread may read it.
  ThreadJob job{name, &body};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, run_thread_job, &job);
  pthread_attr_destroy(&attr);
  // A nonzero pthread_create error is returned as is, and the body never runs.
  if (rc != 0) return rc;
  pthread_join(thread, nullptr);
  return 0;
}

int start_program(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  // argv[0] is the program as given; posix_spawnp searches PATH for it when it has no slash.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return rc;
  try {
    // A detached thread waits for the child so that its exit is reaped, retrying the wait after
    // EINTR.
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
  // O_EXCL makes the open fail with EEXIST when the path exists, so an existing file is never
  // overwritten; the 0644 mode is further narrowed by the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return NewFileFailure{NewFileFailure::Step::Create, errno};
  int failure = write_all(fd, contents);
  // A close error is reported only when the writes succeeded, so the first failure is the one
  // returned.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) return NewFileFailure{NewFileFailure::Step::Write, failure};
  return std::nullopt;
}

// The moved-from object gets an empty previous_ and slot -1, so its destructor neither unlinks the
// kept file nor frees the slot.
FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : file_(std::move(other.file_)),
      previous_(std::exchange(other.previous_, {})),
      slot_(std::exchange(other.slot_, -1)) {}

FileReplacement::~FileReplacement() {
  // After a successful restore() previous_ is empty and the slot is already freed, so nothing is
  // done.
  if (previous_.empty()) return;
  ::unlink(previous_.c_str());
  release_pending_file(slot_);
}

Result<FileReplacement> FileReplacement::replace(const std::filesystem::path& target,
                                                 std::span<const std::uint8_t> contents) {
  return replace_with(target, [contents](int staging) { return write_all(staging, contents); });
}

Result<FileReplacement> FileReplacement::replace_from_file(const std::filesystem::path& target,
                                                           int source) {
  return replace_with(target, [source](int staging) { return copy_whole_file(source, staging); });
}

Result<FileReplacement> FileReplacement::replace_with(const std::filesystem::path& target,
                                                      const ContentsWriter& write_contents) {
  // The signal handlers are installed on the first replacement, once per process.
  static std::once_flag signal_cleanup;
  std::call_once(signal_cleanup, remove_pending_files_on_ending_signals);

  std::error_code error;
  // canonical resolves symbolic links, so a link's target is replaced in its real folder, and a
  // missing target fails here before anything is created.
  const std::filesystem::path file = std::filesystem::canonical(target, error);
  if (error) return fail("cannot find " + target.string() + ": " + error.message());
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return io_error("cannot read", file, errno);

  // Beside the target, so the renames stay on one file system and are atomic.
  const std::string prefix = replacement_file_prefix(file);
  int fd = -1;
  auto created =
      create_tracked(prefix, "cannot create a file beside", file, [&fd](const std::string& name) {
        // 0600 while the contents are partly written; fchmod below copies the target's mode once
        // they are complete.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return fd >= 0 ? 0 : errno;
      });
  if (!created) return created.error();
  const std::string staging = created->first;
  const int staging_slot = created->second;
  // Closes the staging descriptor if still open, deletes the staging file and frees its slot, then
  // hands the error back.
  const auto abandon = [&](Error failure) {
    if (fd >= 0) ::close(fd);
    ::unlink(staging.c_str());
    release_pending_file(staging_slot);
    return failure;
  };
  if (const int failure = write_contents(fd); failure != 0) {
    return abandon(Error("cannot write " + staging + ": " + std::strerror(failure)));
  }
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits.
  if (::fchmod(fd, info.st_mode & 07777) != 0) {
    return abandon(io_error("cannot set the permissions of", staging, errno));
  }
  // Flushing before the rename means the target never names a file whose data is not yet on disk.
  if (::fsync(fd) != 0) return abandon(io_error("cannot flush", staging, errno));
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return abandon(io_error("cannot write", staging, errno));

  // The old file is linked only now, after the new contents are complete; if this fails the target
  // is still untouched.
  auto previous = keep_previous_file(file, prefix);
  if (!previous) return abandon(previous.error());
  const auto& [previous_path, previous_slot] = *previous;
  // When the rename fails the target still holds the old contents, so the extra link is removed as
  // well.
  if (::rename(staging.c_str(), file.c_str()) != 0) {
    const int code = errno;
    ::unlink(previous_path.c_str());
    release_pending_file(previous_slot);
    return abandon(io_error("cannot replace", file, code));
  }
  // After the rename the staging name no longer exists, since that file is now the target, so only
  // its slot is freed.
  release_pending_file(staging_slot);
  sync_folder(file.parent_path());
  // The object takes over the kept link and its slot: restore() renames it back, while destroying
  // the object unlinks it and keeps the new contents.
  return FileReplacement(file, previous_path, previous_slot);
}

Status FileReplacement::restore() {
  if (previous_.empty()) return fail("the previous file of " + file_.string() + " is gone");
  // The rename puts the old contents back in one step, dropping the target's name from the new
  // contents' file.
  if (::rename(previous_.c_str(), file_.c_str()) != 0) {
    return io_error("cannot put back the previous file of", file_, errno);
  }
  previous_.clear();
  release_pending_file(slot_);
  sync_folder(file_.parent_path());
  return {};
}

void remove_stale_replacement_files(const std::filesystem::path& target) {
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(target, error);
  if (error) return;
  // Built the same way as replacement_file_prefix; requiring exactly six more characters limits
  // deletion to names this code could have produced.
  const std::string prefix = "." + file.filename().string() + ".update-";
  // An error opening or advancing the iterator ends the sweep without a report.
  for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + kUniqueSuffixLength && name.starts_with(prefix)) {
      ::unlink(it->path().c_str());
    }
  }
}

void end_process(int code) {
  // _exit runs no atexit handlers or static destructors, so pending files are removed and stdio
  // buffers flushed here first.
  remove_pending_files();
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code);
}

Result<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  std::vector<std::uint8_t> contents;
  // One 64 KiB chunk on the stack is reused for every read, and each chunk's bytes are appended to
  // `contents`.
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

// malloc_trim with 0 hands free heap memory back to the system, keeping no extra padding at the
// top of the heap.
void release_freed_memory() { malloc_trim(0); }

// A limit of one arena makes all threads allocate from a single arena, trading contention for a
// smaller heap.
void use_one_malloc_arena() { mallopt(M_ARENA_MAX, 1); }

}  // namespace tarnwell::platform
