/*
 * Extracts a zip archive held in memory into an existing folder, refusing any entry whose name,
 * link target or type could place files outside it. Each entry's path is first checked as text. It
 * is then rewritten to an absolute path under the folder's canonical form before libarchive writes
 * it to disk. Regular files then have their data copied block by block. The first failing entry
 * stops extraction, and entries written before it stay on disk.
 */
#include "plugins/updater/zip_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <system_error>

namespace tarnwell::updater {
namespace {

// Deleters for unique_ptr, so both archive handles are freed on every early return.
struct ReaderDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};

// libarchive may have no message to give, which becomes "unknown error".
Error archive_failure(archive* a, std::string_view what) {
  const char* text = archive_error_string(a);
  return Error(std::string(what) + ": " + (text != nullptr ? text : "unknown error"));
}

Error refused(std::string_view entry, std::string_view why) {
  return Error("refusing archive entry \"" + std::string(entry) + "\": " + std::string(why));
}

// Copies until the end of the entry's data, writing each block at its own offset so gaps stay
// where the archive puts them. Warnings are tolerated; only worse statuses fail.
Status copy_entry_data(archive* reader, archive* writer) {
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return {};
    if (status < ARCHIVE_WARN) return archive_failure(reader, "cannot read the archive");
    if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
      return archive_failure(writer, "cannot write the extracted file");
    }
  }
}

}  // namespace

// A textual check that accepts both separators. "a/b" passes, while an empty path, one starting
// with a slash or backslash, "C:a" and "a/../b" fail. Parts such as "..b" or "." are allowed, and
// the loop also visits the empty part after a trailing separator.
bool is_contained_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  // Any ':' as the second character is refused, so "a:b" fails too.
  if (path.size() >= 2 && path[1] == ':') return false;  // "C:" drive forms
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find_first_of("/\\", start);
    const std::string_view part =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

Status extract_zip_archive(std::span<const std::uint8_t> bytes,
                           const std::filesystem::path& folder) {
  // Entry paths are prefixed with the folder; a folder without links in its own path lets the
  // symlink check below apply to the archive's part alone.
  std::error_code error;
  // Fails when the folder does not exist, since canonical resolves every part of the path.
  const std::filesystem::path root = std::filesystem::canonical(folder, error);
  if (error) return fail("cannot open the extraction folder: " + error.message());

  std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
  std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
  // Checked before use because either constructor can return null.
  if (!reader || !writer) return fail("cannot set up the archive reader");
  archive_read_support_format_zip(reader.get());
  // The library's own guards on top of the checks made here: no ".." and no writing through links.
  // Its absolute-path guard cannot be used because the names are made absolute under the folder.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  // The reader reads straight from `bytes`, so the span must stay valid until the loop ends.
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return archive_failure(reader.get(), "cannot read the archive");
  }

  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // A warning from the header read is let through; only failed or fatal statuses stop
    // extraction.
    if (status < ARCHIVE_WARN) return archive_failure(reader.get(), "cannot read the archive");

    const char* raw_name = archive_entry_pathname(entry);
    // The name is checked before the type, so an entry is refused for a bad path even when its
    // type would also be refused.
    if (raw_name == nullptr) return fail("refusing an archive entry without a readable name");
    const std::string name = raw_name;
    if (!is_contained_relative_path(name))
      return refused(name, "its path leads outside the folder");

    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      // A relative target without ".." can only go down from the link's own folder, and every
      // earlier link obeys the same rule, so no chain of links leads out.
      if (target == nullptr || !is_contained_relative_path(target)) {
        return refused(name, "it is a link leading outside the folder");
      }
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      return refused(name, "it is neither a file, a folder nor a link");
    }
    // A hard link target gets the same containment check and is rewritten under the folder, just
    // like the entry's own path, because the writer resolves it as a path on disk.
    if (const char* hardlink = archive_entry_hardlink(entry); hardlink != nullptr) {
      if (!is_contained_relative_path(hardlink)) {
        return refused(name, "it is a link leading outside the folder");
      }
      archive_entry_copy_hardlink(entry, (root / hardlink).c_str());
    }
    // Only the rewritten absolute name reaches the writer; the relative `name` is kept for
    // messages.
    archive_entry_copy_pathname(entry, (root / name).c_str());

    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
      return archive_failure(writer.get(), "cannot extract \"" + name + "\"");
    }
    // Only regular files carry data; folders and links are complete once their header is written.
    if (type == AE_IFREG) {
      if (Status copied = copy_entry_data(reader.get(), writer.get()); !copied) return copied;
    }
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
      return archive_failure(writer.get(), "cannot extract \"" + name + "\"");
    }
  }
  // Its status is checked too, so a failure while finishing the writer is not lost.
  if (archive_write_close(writer.get()) < ARCHIVE_WARN) {
    return archive_failure(writer.get(), "cannot finish the extraction");
  }
  return {};
}

}  // namespace tarnwell::updater
