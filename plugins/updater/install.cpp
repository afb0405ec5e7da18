/*
 * Installs a downloaded update package. With Windows traits the package's leading bytes decide
 * between a zip archive, an NSIS installer and an MSI package. A zip is extracted into a fresh
 * private folder in the temporary folder and searched for an installer; the other two kinds are
 * written there as one file. The installer's command line is then built, the before-exit hook
 * runs, the launcher starts the installer and the process ends with 0. With Linux traits only an
 * AppImage package for an AppImage bundle is installed: it replaces the running file, the new
 * program is started, and the previous file is restored when that start fails.
 */
#include "plugins/updater/install.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "framework/platform/os.h"
#include "plugins/updater/zip_extract.h"

namespace tarnwell::updater {
namespace {

// How many random names are tried before creating the update folder gives up.
constexpr int kFolderNameAttempts = 64;

// Builds "<what> <path>: <system error text>" from an errno-style code, so each file-system
// failure names both the step and the file.
Error io_error(std::string_view what, const std::filesystem::path& path, int code) {
  return Error(std::string(what) + " " + path.string() + ": " + std::strerror(code));
}

// A `data` shorter than the pattern never matches, so an empty package matches no pattern at all.
bool starts_with_bytes(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> p) {
  if (data.size() < p.size()) return false;
  std::size_t i = 0;
  for (const std::uint8_t b : p) {
    if (data[i++] != b) return false;
  }
  return true;
}

// Errors are discarded, so a failed cleanup never replaces the failure the caller is about to
// return.
void remove_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The kind decides later whether msiexec runs the file or the file runs itself.
struct FoundInstaller {
  std::filesystem::path path;
  PackageKind kind;
};

// The first top-level entry, in the order the file system lists them, whose extension is exactly
// "exe" or "msi".
std::optional<FoundInstaller> find_archive_installer(const std::filesystem::path& folder) {
  // A listing error ends the loop and yields no installer, which the caller reports as "not
  // found". Only top-level entries are looked at; subfolders are not entered.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const auto extension = it->path().filename().extension();
    if (extension == ".exe") return FoundInstaller{it->path(), PackageKind::Nsis};
    if (extension == ".msi") return FoundInstaller{it->path(), PackageKind::Msi};
  }
  return std::nullopt;
}

Status install_for_windows(const InstallRequest& request, std::span<const std::uint8_t> package,
                           const InstallServices& services) {
  // Both services are checked before anything is written, so a missing one leaves no folder
  // behind.
  if (services.launcher == nullptr || !services.exit_process) {
    return fail("the install step has no installer launcher or exit function");
  }
  auto kind = detect_package_kind(package);
  if (!kind) return kind.error();

  FoundInstaller installer;
  std::filesystem::path folder;
  // On either failure below, the whole update folder is removed. On success it is kept, because
  // the installer runs from it after this process ends.
  if (*kind == PackageKind::Zip) {
    auto made = make_update_temp_dir(request, services.temp_folder, services.random_suffix);
    if (!made) return made.error();
    folder = *made;
    if (Status extracted = extract_zip_archive(package, folder); !extracted) {
      remove_folder(folder);
      return extracted;
    }
    auto found = find_archive_installer(folder);
    if (!found) {
      remove_folder(folder);
      return fail("binary for the current target not found in the archive");
    }
    installer = *found;
  } else {
    // Only NSIS and MSI reach this branch, so the extension always matches the detected kind.
    const std::string_view extension = *kind == PackageKind::Nsis ? ".exe" : ".msi";
    auto written = write_installer_file(request, package, extension, services.temp_folder,
                                        services.random_suffix);
    if (!written) return written.error();
    installer = {written->path, *kind};
    folder = written->folder;
  }

  // Element 0 is the program's own path and is dropped. With one or no elements the installer gets
  // no program arguments.
  std::vector<std::string> own_arguments;
  if (request.own_arguments.size() > 1) {
    own_arguments.assign(request.own_arguments.begin() + 1, request.own_arguments.end());
  }
  std::string program;
  std::vector<std::string> arguments;
  if (installer.kind == PackageKind::Msi) {
    arguments = msi_installer_arguments(request.install_mode, installer.path.string(),
                                        own_arguments, request.installer_args);
    // Without an environment reader `SYSTEMROOT` counts as unset, and msiexec is then looked up by
    // name.
    program =
        msiexec_program(services.environment ? services.environment("SYSTEMROOT") : std::nullopt);
  } else {
    arguments =
        nsis_installer_arguments(request.install_mode, own_arguments, request.installer_args);
    program = installer.path.string();
  }

  // The hook runs before the launch, so its cleanup is finished before the installer starts.
  if (request.before_exit) request.before_exit();
  // Like the shell launch it stands for, the outcome is not examined: the installer replaces this
  // program's files only once the process is gone, so the process ends either way.
  (void)services.launcher->start(program, join_installer_parameters(arguments));
  // This `return` is reached only when an injected exit function returns.
  services.exit_process(0);
  return {};
}

// Makes the new program file; the caller's package decides how its bytes get there.
using ReplaceRunningFile = std::function<Result<platform::FileReplacement>()>;

// Every check runs before `replace`, so a refusal leaves the running file untouched. `head` only
// needs its first kAppImageHeadSize bytes.
Status install_for_linux(const InstallRequest& request, std::span<const std::uint8_t> head,
                         const ReplaceRunningFile& replace, const InstallServices& services) {
  if (!can_install_bundle(platform::linux_traits(), request.installer_kind)) {
    return fail("updates are installed only for AppImage bundles on this system");
  }
  if (services.running_file.empty()) return fail("the running AppImage file is not known");
  if (!services.start_program) return fail("the install step cannot start the new program");
  if (!is_appimage(head)) {
    return fail("the update package is not an AppImage; the running program is kept");
  }
  auto replaced = replace();
  if (!replaced) return replaced.error();
  // When the start fails, the replacement is undone. If the undo fails too, both messages are
  // returned together.
  if (Status started = services.start_program(services.running_file); !started) {
    if (Status restored = replaced->restore(); !restored) {
      return fail("cannot start the new program: " + started.error().message + "; " +
                  restored.error().message);
    }
    return fail("cannot start the new program, the previous one is back: " +
                started.error().message);
  }
  return {};
}

}  // namespace

// `sodium_init` returns a negative value only on failure; in that case the suffix is empty.
// `randombytes_uniform` gives each of the 62 characters the same chance, so six draws give 62^6,
// about 5.7e10, names.
std::string random_alphanumeric_suffix() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (sodium_init() < 0) return {};
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  }
  return suffix;
}

// Checks run in order: the zip patterns, then the NSIS pattern, then the MSI pattern. A package
// shorter than every pattern gets the error.
Result<PackageKind> detect_package_kind(std::span<const std::uint8_t> package) {
  if (starts_with_bytes(package, {'P', 'K', 0x03, 0x04}) ||
      starts_with_bytes(package, {'P', 'K', 0x05, 0x06}) ||
      starts_with_bytes(package, {'P', 'K', 0x07, 0x08}) ||
      starts_with_bytes(package, {'P', 'K', '0', '0', 'P', 'K', 0x03, 0x04})) {
    return PackageKind::Zip;
  }
  if (starts_with_bytes(package, {'M', 'Z'})) return PackageKind::Nsis;
  if (starts_with_bytes(package, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) {
    return PackageKind::Msi;
  }
  return fail("invalid updater binary format");
}

Result<std::filesystem::path> make_update_temp_dir(const InstallRequest& request,
                                                   const std::filesystem::path& temp_folder,
                                                   const RandomSuffixSource& random_suffix) {
  // For example, app "App" and version "1.2.0" give "App-1.2.0-updater-" followed by the suffix.
  const std::string prefix = request.app_name + "-" + request.version + "-updater-";
  for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
    const std::filesystem::path folder = temp_folder / (prefix + random_suffix());
    const int code = platform::create_private_folder(folder);
    if (code == 0) return folder;
    // Only a name clash is retried with a new suffix. Any other error ends the attempts at once.
    if (code != EEXIST) return io_error("cannot create the update folder", folder, code);
  }
  return fail("cannot create the update folder in " + temp_folder.string() +
              ": every name tried exists");
}

// The file goes into a fresh update folder, e.g.
// ".../App-1.2.0-updater-Ab3xYz/App-1.2.0-installer.msi".
Result<InstallerFile> write_installer_file(const InstallRequest& request,
                                           std::span<const std::uint8_t> package,
                                           std::string_view extension,
                                           const std::filesystem::path& temp_folder,
                                           const RandomSuffixSource& random_suffix) {
  auto folder = make_update_temp_dir(request, temp_folder, random_suffix);
  if (!folder) return folder.error();
  const std::filesystem::path path =
      *folder / (request.app_name + "-" + request.version + "-installer" + std::string(extension));
  // `write_new_file` returns a failure only when it fails. The failure's step picks the message,
  // and the folder is removed in either case.
  if (auto failure = platform::write_new_file(path, package)) {
    remove_folder(*folder);
    const bool at_create = failure->step == platform::NewFileFailure::Step::Create;
    return io_error(
        at_create ? "cannot create the installer file" : "cannot write the installer file", path,
        failure->error_number);
  }
  return InstallerFile{path, *folder};
}

// Any kind passes on Windows; on other systems only an AppImage passes.
bool can_install_bundle(const platform::PlatformTraits& traits, InstallerKind kind) {
  return traits.os == platform::TargetOs::Windows || kind == InstallerKind::AppImage;
}

Status install_update(const platform::PlatformTraits& traits, const InstallRequest& request,
                      std::span<const std::uint8_t> package, const InstallServices& services) {
  if (traits.os == platform::TargetOs::Windows) {
    return install_for_windows(request, package, services);
  }
  // The lambda captures by reference. This is sound only because `install_for_linux` calls it
  // before returning. The whole package serves as the head, since `is_appimage` reads only its
  // leading bytes.
  return install_for_linux(
      request, package,
      [&] { return platform::FileReplacement::replace(services.running_file, package); }, services);
}

Status install_update(const platform::PlatformTraits& traits, const InstallRequest& request,
                      PackageFile& package, const InstallServices& services) {
  if (traits.os == platform::TargetOs::Windows) {
    // The Windows step needs the whole package in memory, as a span.
    auto bytes = package.bytes();
    if (!bytes) return bytes.error();
    return install_for_windows(request, *bytes, services);
  }
  // The Linux step reads just the head. The replacement is copied from the file's descriptor, so
  // the package is never held in memory whole.
  auto head = package.first_bytes(kAppImageHeadSize);
  if (!head) return head.error();
  return install_for_linux(
      request, *head,
      [&] {
        return platform::FileReplacement::replace_from_file(services.running_file,
                                                            package.descriptor());
      },
      services);
}

bool is_appimage(std::span<const std::uint8_t> package) {
  constexpr std::size_t kTypeOffset = 16;  // e_type, in the byte order that byte 5 names
  static_assert(kTypeOffset + 2 == kAppImageHeadSize);
  // Inputs shorter than the 18-byte head are rejected before any byte is indexed.
  if (package.size() < kAppImageHeadSize || !starts_with_bytes(package, {0x7f, 'E', 'L', 'F'})) {
    return false;
  }
  if (package[8] != 'A' || package[9] != 'I' || (package[10] != 1 && package[10] != 2)) {
    return false;
  }
  // Byte 5 equal to 2 selects big-endian. Any other value is read as little-endian.
  const bool big_endian = package[5] == 2;
  const unsigned low = package[big_endian ? kTypeOffset + 1 : kTypeOffset];
  const unsigned high = package[big_endian ? kTypeOffset : kTypeOffset + 1];
  // For example, little-endian bytes 16 and 17 holding 0x03 and 0x00 give low 3, high 0, type 3,
  // which is accepted. Big-endian 0x00 and 0x02 give type 2.
  const unsigned type = high << 8 | low;
  constexpr unsigned kExecutable = 2;
  constexpr unsigned kSharedObject = 3;  // position-independent executables
  return type == kExecutable || type == kSharedObject;
}

std::filesystem::path appimage_running_file(const std::optional<std::string>& appimage_variable,
                                            const std::filesystem::path& current_executable) {
  // An empty variable counts as unset and falls back to the executable.
  if (appimage_variable && !appimage_variable->empty()) return *appimage_variable;
  return current_executable;
}

}  // namespace tarnwell::updater
