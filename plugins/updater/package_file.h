// A downloaded update package, kept in an unnamed temporary file while it is checked and
// installed: it never has to fit in memory, and nothing of it is left on disk however the process
// ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "framework/core/result.h"

namespace tarnwell::updater {

class PackageFile {
 public:
  // A new empty file in `folder` that has no name there.
  static Result<PackageFile> create(const std::filesystem::path& folder);

  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&& other) noexcept;
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;
  ~PackageFile();

  Status append(std::span<const std::byte> bytes);
  std::uint64_t size() const { return size_; }

  // The open file, for a copy made from it; the file's offset is not its reading position.
  int descriptor() const { return fd_; }

  // The first `count` bytes of the file, or all of it when it is shorter.
  Result<std::vector<std::uint8_t>> first_bytes(std::size_t count) const;

  // Hands the file to `piece` in order, a bounded piece at a time.
  Status read_pieces(const std::function<void(std::span<const std::uint8_t>)>& piece) const;

  // The whole file, mapped read-only on the first call and kept until the file goes. Its pages
  // come from the file, not from the heap, so the system can drop them again.
  Result<std::span<const std::uint8_t>> bytes();

 private:
  explicit PackageFile(int fd) : fd_(fd) {}
  void release();

  int fd_ = -1;
  std::uint64_t size_ = 0;
  void* mapping_ = nullptr;
  std::size_t mapped_size_ = 0;
};

}  // namespace tarnwell::updater
