// The Linux backend of the platform layer: GTK 3 for the event loop and windows, WebKitGTK for
// web views, GLib for known folders, libnotify for notifications, posix_spawn for starting
// programs, GIO for opening things with the desktop's handlers.
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "framework/platform/gtk/gio_opener.h"
#include "framework/platform/gtk/gtk_monitors.h"
#include "framework/platform/gtk/gtk_window.h"
#include "framework/platform/gtk/main_loop.h"
#include "framework/platform/gtk/notifications_libnotify.h"
#include "framework/platform/gtk/tray_sni.h"
#include "framework/platform/os.h"
#include "framework/platform/platform.h"

// The process's environment, which spawn_detached copies for the child.
extern char** environ;

namespace tarnwell::platform {

namespace gtk {
namespace {

// GLib gives null or an empty string when it has no folder, and both become no path.
std::optional<std::filesystem::path> from_glib(const char* dir) {
  if (!dir || !*dir) return std::nullopt;
  return std::filesystem::path(dir);
}

std::optional<std::filesystem::path> special(GUserDirectory which) {
  return from_glib(g_get_user_special_dir(which));
}

// The program file as it was when the process started: once an update has replaced the file,
// /proc/self/exe names the old, deleted one.
std::filesystem::path read_executable_path() {
  // An unreadable link gives an empty path instead of an exception.
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

// Loop, thread checks and posting all go to the single MainLoop instance. Windows, monitors, the
// tray, the opener and notifications go to the gtk helpers.
class GtkPlatform final : public Platform {
 public:
  GtkPlatform()
      : executable_at_start_(read_executable_path()), notifications_(create_libnotify_backend()) {}

  Status init() override {
    // init must run on the thread that will run the loop, because set_main_thread is called from
    // it before GTK starts.
    MainLoop::instance().set_main_thread();
    // gtk_init_check returns false instead of ending the process when GTK cannot start, for
    // example with no display.
    if (!gtk_init_check(nullptr, nullptr)) return fail("failed to initialize gtk");
    return {};
  }
  int run_loop() override { return MainLoop::instance().run(); }
  void quit_loop(int exit_code) override { MainLoop::instance().quit(exit_code); }
  bool is_main_thread() const override { return MainLoop::instance().is_main_thread(); }
  bool post_to_main_thread(std::function<void()> task) override {
    return MainLoop::instance().post(std::move(task));
  }

  Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec& spec,
                                                      WebViewHooks hooks) override {
    return create_gtk_window(spec, std::move(hooks));
  }

  std::optional<std::filesystem::path> known_folder(KnownFolder folder) const override {
    switch (folder) {
      case KnownFolder::Home:
        return from_glib(g_get_home_dir());
      // Linux has one per-user data folder, so local and roaming data share it.
      case KnownFolder::LocalData:
      case KnownFolder::RoamingData:
        return from_glib(g_get_user_data_dir());
      case KnownFolder::Config:
        return from_glib(g_get_user_config_dir());
      case KnownFolder::Cache:
        return from_glib(g_get_user_cache_dir());
      case KnownFolder::Temp:
        return from_glib(g_get_tmp_dir());
      case KnownFolder::Runtime:
        return from_glib(g_get_user_runtime_dir());
      case KnownFolder::Desktop:
        return special(G_USER_DIRECTORY_DESKTOP);
      case KnownFolder::Documents:
        return special(G_USER_DIRECTORY_DOCUMENTS);
      case KnownFolder::Downloads:
        return special(G_USER_DIRECTORY_DOWNLOAD);
      case KnownFolder::Pictures:
        return special(G_USER_DIRECTORY_PICTURES);
      case KnownFolder::Music:
        return special(G_USER_DIRECTORY_MUSIC);
      case KnownFolder::Videos:
        return special(G_USER_DIRECTORY_VIDEOS);
      case KnownFolder::Public:
        return special(G_USER_DIRECTORY_PUBLIC_SHARE);
      case KnownFolder::Templates:
        return special(G_USER_DIRECTORY_TEMPLATES);
      // Fonts go in a fonts folder under the user data folder: with a data folder of
      // /home/u/.local/share, this gives /home/u/.local/share/fonts.
      case KnownFolder::Fonts: {
        auto data = from_glib(g_get_user_data_dir());
        if (!data) return std::nullopt;
        return *data / "fonts";
      }
      case KnownFolder::Executable:
        return current_executable().parent_path();
    }
    // Reached only for a value outside the listed enum cases.
    return std::nullopt;
  }

  Status random_bytes(std::span<std::uint8_t> out) const override {
    std::size_t done = 0;
    // getrandom may fill fewer bytes than asked or be interrupted by a signal, so the loop
    // continues until every byte is filled. EINTR retries, and any other error fails with its
    // reason.
    while (done < out.size()) {
      ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(std::string("getrandom failed: ") + std::strerror(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  std::filesystem::path current_executable() const override {
    // Under the AppImage runtime the process runs from a mounted folder; the program file is the
    // bundle that APPIMAGE names.
    if (const char* bundle = std::getenv("APPIMAGE"); bundle && *bundle) return bundle;
    // Falls back to the path read at start, which is empty if /proc could not be read then.
    return executable_at_start_;
  }

  std::vector<std::string> process_arguments() const override {
    // /proc/self/cmdline holds each argument followed by a NUL byte. It is split on NUL, and a
    // last piece without its NUL still counts: "prog\0-v\0x" gives prog, -v and x.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
      std::size_t end = all.find('\0', start);
      if (end == std::string::npos) end = all.size();
      args.emplace_back(all.substr(start, end - start));
      start = end + 1;
    }
    if (!args.empty()) args.erase(args.begin());  // the program's own path
    return args;
  }

  Status spawn_detached(
      const std::filesystem::path& program, const std::vector<std::string>& arguments,
      const std::map<std::string, std::string>& extra_environment) const override {
    // argv points into the strings of argv_text, so argv_text must not change until posix_spawn
    // has run.
    std::vector<std::string> argv_text;
    argv_text.push_back(program.string());
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_text;
    // The inherited environment is copied without any variable that extra_environment also sets,
    // and the extra ones are appended after it. A name therefore appears once: with PATH in both,
    // the child sees the extra PATH. An entry without '=' is matched by its whole text.
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      std::string name = entry.substr(0, entry.find('='));
      if (!extra_environment.contains(name)) env_text.push_back(std::move(entry));
    }
    for (const auto& [name, value] : extra_environment) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn takes the program as a path without a PATH search. It returns an error number
    // instead of setting errno, which is why rc goes to strerror. The child's pid is not used
    // further.
    int rc = posix_spawn(&pid, argv_text[0].c_str(), nullptr, nullptr, argv.data(), envp.data());
    if (rc != 0)
      return fail(std::string("failed to start ") + program.string() + ": " + std::strerror(rc));
    return {};
  }

  TrayBackend* tray() override {
    // The tray backend is made on first use and kept for the platform's life.
    if (!tray_) tray_ = create_sni_tray_backend();
    return tray_.get();
  }

  std::vector<MonitorInfo> monitors() const override { return display_monitors(); }
  std::optional<CursorPosition> cursor_position() const override { return pointer_position(); }
  DesktopOpener* desktop_opener() override { return opener_.get(); }
  NotificationBackend* notifications() override { return notifications_.get(); }

  [[noreturn]] void exit_process(int code) override { end_process(code); }

 private:
  // Read once at construction, before an update can replace the program file.
  const std::filesystem::path executable_at_start_;
  std::unique_ptr<TrayBackend> tray_;
  const std::unique_ptr<NotificationBackend> notifications_;
  // Made with the platform, like the notification backend; only the tray waits for first use.
  const std::unique_ptr<DesktopOpener> opener_ = create_gio_opener();
};

}  // namespace
}  // namespace gtk

std::unique_ptr<Platform> create_host_platform() { return std::make_unique<gtk::GtkPlatform>(); }

}  // namespace tarnwell::platform
