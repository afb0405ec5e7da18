/*
 * Supports the updater install tests with file helpers that use the real disk, libsodium base64 in
 * both directions, a libarchive zip writer that works in memory, and a launcher stub. TempFolder
 * creates a uniquely named folder when it is built and deletes it recursively when it is
 * destroyed. make_zip gives libarchive one entry header at a time and returns only the bytes
 * actually written. RecordingLauncher appends to an event list owned by the caller, so its calls
 * fall in order among the other recorded events.
 */
#include "tests/integration/plugins/updater/test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnwell::updater::testing_support {

TempFolder::TempFolder() {
  // mkdtemp replaces the trailing six X characters in place and creates the folder, so the string
  // must be writable and must end in exactly those Xs.
  std::string pattern = (std::filesystem::temp_directory_path() / "tarnwell-install-test-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted by byte value, so upper-case names come first: "Tarnwell_0.2.0_x64-setup.exe" sorts
  // before "docs".
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

std::string base64(const std::string& bytes) {
  // The encoded length counts a terminating NUL: three input bytes give 5 here, which the resize
  // below trims to 4.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

std::string decode_base64(const std::string& text) {
  // Decoded output is never longer than its base64 text, so text.size() bytes are always enough.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  // With no end pointer and no ignore set, the whole text must decode, so any whitespace or
  // trailing junk makes this fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("not base64: " + text);
  }
  out.resize(length);
  return out;
}

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
  // libarchive writes into this fixed block of 1 << 20 = 1048576 bytes and reports how many it
  // used through `used`.
  std::vector<std::uint8_t> buffer(1 << 20);
  std::size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_zip(writer);
  if (archive_write_open_memory(writer, buffer.data(), buffer.size(), &used) != ARCHIVE_OK) {
    throw std::runtime_error("cannot open the zip writer");
  }
  for (const auto& item : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, item.name.c_str());
    switch (item.kind) {
      case ZipEntry::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(item.contents.size()));
        break;
      case ZipEntry::Kind::Folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, 0755);
        break;
      case ZipEntry::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_perm(entry, 0777);
        archive_entry_set_symlink(entry, item.contents.c_str());
        break;
    }
    if (archive_write_header(writer, entry) != ARCHIVE_OK) {
      throw std::runtime_error(std::string("cannot add ") + item.name + ": " +
                               archive_error_string(writer));
    }
    // The size set in the header must match the data written, and empty files need no data call.
    if (item.kind == ZipEntry::Kind::File && !item.contents.empty()) {
      archive_write_data(writer, item.contents.data(), item.contents.size());
    }
    archive_entry_free(entry);
  }
  // Closing writes the zip's trailing directory, so `used` is final only after this call.
  archive_write_close(writer);
  archive_write_free(writer);
  buffer.resize(used);
  return buffer;
}

Status RecordingLauncher::start(const std::string& program, const std::string& parameters) {
  // Recorded before the failure check, so a failing launch still shows "start" among the shared
  // events.
  events_->push_back("start");
  launches.push_back({program, parameters});
  if (fails_) return fail("the installer could not be started");
  return {};
}

}  // namespace tarnwell::updater::testing_support
