#include "framework/platform/gtk/gio_opener.h"

#include <gio/gio.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace tarnwell::platform::gtk {
namespace {

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

// The error number behind a GIO error, for the codes GLib derives from exactly one errno. The codes
// GIO also uses for refusals of its own ("not supported" for "no application is registered",
// "invalid argument", "failed") carry none. The handler's program is started through GLib's
// gio-launch-desktop, so its exec failure never comes back here.
constexpr std::pair<GIOErrorEnum, int> kErrorNumbers[] = {
    {G_IO_ERROR_NOT_FOUND, ENOENT},
    {G_IO_ERROR_EXISTS, EEXIST},
    {G_IO_ERROR_IS_DIRECTORY, EISDIR},
    {G_IO_ERROR_NOT_DIRECTORY, ENOTDIR},
    {G_IO_ERROR_NOT_EMPTY, ENOTEMPTY},
    {G_IO_ERROR_PERMISSION_DENIED, EACCES},
    {G_IO_ERROR_NO_SPACE, ENOSPC},
    {G_IO_ERROR_FILENAME_TOO_LONG, ENAMETOOLONG},
    {G_IO_ERROR_READ_ONLY, EROFS},
    {G_IO_ERROR_TOO_MANY_LINKS, ELOOP},
    {G_IO_ERROR_BUSY, EBUSY},
    {G_IO_ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {G_IO_ERROR_BROKEN_PIPE, EPIPE},
    {G_IO_ERROR_TIMED_OUT, ETIMEDOUT},
    {G_IO_ERROR_CONNECTION_REFUSED, ECONNREFUSED},
    {G_IO_ERROR_HOST_UNREACHABLE, EHOSTUNREACH},
    {G_IO_ERROR_NETWORK_UNREACHABLE, ENETUNREACH},
    {G_IO_ERROR_ADDRESS_IN_USE, EADDRINUSE},
    {G_IO_ERROR_NOT_CONNECTED, ENOTCONN},
};

std::optional<int> error_number_of(const GError& error) {
  if (error.domain != G_IO_ERROR) return std::nullopt;
  for (const auto& [code, number] : kErrorNumbers) {
    if (error.code == code) return number;
  }
  return std::nullopt;
}

// GLib's text, and " (os error N)" where an error number stands behind it.
Error error_from(GError* error) {
  if (error == nullptr) return Error("unknown error");
  std::string text = error->message;
  if (const std::optional<int> number = error_number_of(*error)) {
    text += " (os error " + std::to_string(*number) + ")";
  }
  g_clear_error(&error);
  return Error(std::move(text));
}

// An address is handed on as it is; a file system path becomes its file: URI.
Result<std::string> uri_of(const std::string& target) {
  if (g_uri_peek_scheme(target.c_str()) != nullptr) return target;
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(target, ignored);
  GError* error = nullptr;
  GText uri(g_filename_to_uri(absolute.c_str(), nullptr, &error));
  if (!uri) return error_from(error);
  return std::string(uri.get());
}

class GioOpener final : public DesktopOpener {
 public:
  Status open_with_default_handler(const std::string& target) override {
    Result<std::string> uri = uri_of(target);
    if (!uri) return uri.error();
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri->c_str(), nullptr, &error)) return error_from(error);
    return {};
  }

  Status reveal_folder(const std::filesystem::path& folder) override {
    Result<std::string> uri = uri_of(folder.string());
    if (!uri) return uri.error();
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) return error_from(error);
    const gchar* items[] = {uri->c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    g_object_unref(bus);
    if (reply == nullptr) return error_from(error);
    g_variant_unref(reply);
    return {};
  }
};

}  // namespace

std::unique_ptr<DesktopOpener> create_gio_opener() { return std::make_unique<GioOpener>(); }

}  // namespace tarnwell::platform::gtk
