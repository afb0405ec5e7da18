#include "framework/platform/gtk/gio_opener.h"

#include <gio/gio.h>

#include <string>
#include <system_error>

namespace tarnwell::platform::gtk {
namespace {

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

Error error_from(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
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
