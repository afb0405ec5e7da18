/*
 * Keeps a downloaded package in a temporary file that has no name in its folder, and reads it back
 * in several ways. append writes at the descriptor's own offset and adds to size_. read_pieces and
 * first_bytes use pread at explicit offsets, so they leave that offset alone. bytes maps the whole
 * file once; after that, append refuses, since the mapping covers only the size at the time of
 * mapping. Moves hand over the descriptor and the mapping, and release unmaps and closes.
 */
#include "plugins/updater/package_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace tarnwell::updater {

namespace {

Error io_error(std::string_view what) {
  return Error(std::string(what) + ": " + std::strerror(errno));
}

// O_TMPFILE where the file system has it; otherwise a named file that is unlinked at once.
int open_unnamed_file(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these two codes are taken to mean O_TMPFILE is unavailable; any other failure is returned
  // as is.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
  std::string name = (folder / ".tarnwell-package-XXXXXX").string();
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  // mkostemp fills in the XXXXXX within name, so the unlink removes the file just made while the
  // open descriptor keeps its data.
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

Result<PackageFile> PackageFile::create(const std::filesystem::path& folder) {
  const int fd = open_unnamed_file(folder);
  if (fd < 0) return io_error("cannot create the package file in " + folder.string());
  return PackageFile(fd);
}

// The source is left with -1 and nullptr, so its destructor releases nothing.
PackageFile::PackageFile(PackageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_size_(other.mapped_size_) {}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
  if (this != &other) {
    // The old file is unmapped and closed before taking the other's, and the self check keeps an
    // object from closing its own file.
    release();
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_size_ = other.mapped_size_;
  }
  return *this;
}

PackageFile::~PackageFile() { release(); }

void PackageFile::release() {
  if (mapping_ != nullptr) ::munmap(mapping_, mapped_size_);
  if (fd_ >= 0) ::close(fd_);
  mapping_ = nullptr;
  fd_ = -1;
}

Status PackageFile::append(std::span<const std::byte> bytes) {
  if (mapping_ != nullptr) return fail("the package file is already mapped");
  while (!bytes.empty()) {
    // write may take fewer bytes than asked; the loop resumes with the rest and retries on EINTR.
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return io_error("cannot write the package file");
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    size_ += static_cast<std::uint64_t>(written);
  }
  return {};
}

Status PackageFile::read_pieces(
    const std::function<void(std::span<const std::uint8_t>)>& piece) const {
  std::array<std::uint8_t, 64 * 1024> buffer;
  std::uint64_t offset = 0;
  while (offset < size_) {
    const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return io_error("cannot read the package file");
    }
    // A read of zero before size_ bytes means the file is shorter than counted.
    if (got == 0) return fail("the package file ended early");
    piece(std::span(buffer.data(), static_cast<std::size_t>(got)));
    offset += static_cast<std::uint64_t>(got);
  }
  return {};
}

Result<std::vector<std::uint8_t>> PackageFile::first_bytes(std::size_t count) const {
  // Example: count 4 on a 2-byte file asks for 2 bytes.
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_)));
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::pread(fd_, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return io_error("cannot read the package file");
    if (n == 0) return fail("the package file ended early");
    got += static_cast<std::size_t>(n);
  }
  return head;
}

Result<std::span<const std::uint8_t>> PackageFile::bytes() {
  // An empty file is never mapped, since mmap rejects a length of zero.
  if (size_ == 0) return std::span<const std::uint8_t>();
  if (mapping_ == nullptr) {
    if (size_ > SIZE_MAX) return fail("the package file is too large to map");
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (mapped == MAP_FAILED) return io_error("cannot map the package file");
    mapping_ = mapped;
    mapped_size_ = static_cast<std::size_t>(size_);
  }
  return std::span(static_cast<const std::uint8_t*>(mapping_), mapped_size_);
}

}  // namespace tarnwell::updater
