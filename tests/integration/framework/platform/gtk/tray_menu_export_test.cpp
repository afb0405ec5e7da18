// A tray icon's menu as a notification area reads it: the dbusmenu layout of a StatusNotifierItem
// on a private session bus, read over a connection of its own.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/gtk/tray_sni.h"

namespace tarnwell::platform::gtk {
namespace {

// One entry of the layout's top level.
struct Shown {
  std::string label;
  bool enabled = true;
  std::optional<std::string> icon_name;
  std::optional<std::vector<std::uint8_t>> icon_data;
};

// Decoded "icon-data": width, height and RGBA pixels.
struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

Decoded decode_png(const std::vector<std::uint8_t>& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  Decoded decoded;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    decoded.width = gdk_pixbuf_get_width(pixbuf);
    decoded.height = gdk_pixbuf_get_height(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    for (int y = 0; y < decoded.height; ++y) {
      for (int x = 0; x < decoded.width; ++x) {
        const guint8* pixel = pixels + y * stride + x * channels;
        decoded.rgba.insert(decoded.rgba.end(), pixel, pixel + 3);
        decoded.rgba.push_back(channels == 4 ? pixel[3] : 255);
      }
    }
  } else {
    (void)gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return decoded;
}

class TrayMenuExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);  // the session bus of this process from now on
  }
  static void TearDownTestSuite() {
    // Not g_test_dbus_down: it would wait for the bus connection that GIO keeps for the process.
    g_test_dbus_stop(bus_);
    g_object_unref(bus_);
  }

  void SetUp() override {
    GError* error = nullptr;
    reader_ = g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(bus_),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(reader_, nullptr) << (error ? error->message : "");
    backend_ = create_sni_tray_backend();
  }
  void TearDown() override {
    icon_.reset();
    backend_.reset();
    if (reader_) g_object_unref(reader_);
  }

  // Adds an icon showing `menu`; the first icon of the process owns the usual bus name.
  void show(MenuSnapshot menu) {
    TrayIconSpec spec;
    number_ = ++last_number_;  // a fresh object path and bus name for every icon
    spec.number = number_;
    spec.id = "export-test";
    spec.menu = std::move(menu);
    icon_ = std::move(backend_->create_tray_icon(std::move(spec))).value();
  }

  // What a host gets from GetLayout: the top level of the icon's menu.
  std::vector<Shown> layout() {
    // libdbusmenu exports the menu once its own look-up of the bus is answered: a host that asks
    // at once may find no menu yet, and asks again.
    GVariant* reply = nullptr;
    for (int attempt = 0; attempt < 100 && !reply; ++attempt) {
      if (attempt > 0) g_usleep(50 * 1000);
      reply = get_layout();
    }
    std::vector<Shown> shown;
    if (!reply) {
      ADD_FAILURE() << "GetLayout failed: " << last_error_;
      return shown;
    }
    return read_layout(reply);
  }

  GVariant* get_layout() {
    const std::string name =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(number_);
    const std::string path = "/org/tarnwell/tray/" + std::to_string(number_) + "/menu";
    struct Wait {
      GVariant* reply = nullptr;
      std::string error;
      bool done = false;
    } wait;
    // Asynchronous, so that this thread's main loop answers for the icon meanwhile.
    g_dbus_connection_call(
        reader_, name.c_str(), path.c_str(), "com.canonical.dbusmenu", "GetLayout",
        g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)),
        G_VARIANT_TYPE("(u(ia{sv}av))"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* w = static_cast<Wait*>(data);
          GError* error = nullptr;
          w->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          if (error) {
            w->error = error->message;
            g_error_free(error);
          }
          w->done = true;
        },
        &wait);
    while (!wait.done) g_main_context_iteration(nullptr, TRUE);
    last_error_ = wait.error;
    return wait.reply;
  }

  static std::vector<Shown> read_layout(GVariant* reply) {
    std::vector<Shown> shown;
    GVariant* children = nullptr;
    g_variant_get(reply, "(u(ia{sv}@av))", nullptr, nullptr, nullptr, &children);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      GVariant* properties = g_variant_get_child_value(child, 1);
      GVariantDict dict;
      g_variant_dict_init(&dict, properties);
      Shown entry;
      const gchar* text = nullptr;
      if (g_variant_dict_lookup(&dict, "label", "&s", &text)) entry.label = text;
      gboolean enabled = TRUE;
      if (g_variant_dict_lookup(&dict, "enabled", "b", &enabled)) entry.enabled = enabled;
      if (g_variant_dict_lookup(&dict, "icon-name", "&s", &text)) entry.icon_name = text;
      if (GVariant* data = g_variant_dict_lookup_value(&dict, "icon-data", G_VARIANT_TYPE("ay"))) {
        gsize size = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(
            g_variant_get_fixed_array(data, &size, sizeof(std::uint8_t)));
        entry.icon_data.emplace(bytes, bytes + size);
        g_variant_unref(data);
      }
      g_variant_dict_clear(&dict);
      g_variant_unref(properties);
      g_variant_unref(child);
      g_variant_unref(boxed);
      shown.push_back(std::move(entry));
    }
    g_variant_unref(children);
    g_variant_unref(reply);
    return shown;
  }

  static MenuEntry entry(std::string id, std::string label) {
    MenuEntry made;
    made.id = std::move(id);
    made.label = std::move(label);
    return made;
  }

  static GTestDBus* bus_;
  GDBusConnection* reader_ = nullptr;
  std::unique_ptr<TrayBackend> backend_;
  std::unique_ptr<NativeTrayIcon> icon_;
  std::uint32_t number_ = 0;
  std::string last_error_;
  static std::uint32_t last_number_;
};

GTestDBus* TrayMenuExport::bus_ = nullptr;
std::uint32_t TrayMenuExport::last_number_ = 0;

TEST_F(TrayMenuExport, PixelIconsGoOutAsThePngsTheWindowsMenusShow) {
  // 2 x 2: red, green, blue, half-transparent white.
  const std::vector<std::uint8_t> small{255, 0, 0,   255, 0,   255, 0,   255,
                                        0,   0, 255, 255, 255, 255, 255, 128};
  MenuEntry pixels = entry("pixels", "Pixels");
  pixels.icon = TrayImage{small, 2, 2};
  MenuEntry wide = entry("wide", "Wide");
  wide.icon = TrayImage{std::vector<std::uint8_t>(64 * 32 * 4, 200), 64, 32};
  MenuEntry named = entry("named", "Named");
  named.icon_name = "edit-copy";
  MenuEntry short_pixels = entry("short", "Short");
  short_pixels.icon = TrayImage{{1, 2, 3}, 1, 1};
  show(MenuSnapshot{{pixels, wide, named, short_pixels, entry("plain", "Plain")}});

  std::vector<Shown> shown = layout();
  ASSERT_EQ(shown.size(), 5u);
  ASSERT_TRUE(shown[0].icon_data.has_value());
  Decoded decoded = decode_png(*shown[0].icon_data);
  EXPECT_EQ(decoded.width, 2);
  EXPECT_EQ(decoded.height, 2);
  EXPECT_EQ(decoded.rgba, small);
  // Scaled as the window's menus scale it: at most 16 pixels a side.
  ASSERT_TRUE(shown[1].icon_data.has_value());
  decoded = decode_png(*shown[1].icon_data);
  EXPECT_EQ(decoded.width, 16);
  EXPECT_EQ(decoded.height, 8);
  EXPECT_EQ(shown[2].icon_name, "edit-copy");
  EXPECT_FALSE(shown[2].icon_data.has_value());
  EXPECT_FALSE(shown[3].icon_data.has_value());  // pixels that do not fill their size: none
  EXPECT_FALSE(shown[4].icon_data.has_value());
}

TEST_F(TrayMenuExport, ANewSnapshotReplacesTheLayout) {
  show(MenuSnapshot{{entry("a", "A")}});
  ASSERT_EQ(layout().size(), 1u);
  MenuEntry off = entry("b", "B");
  off.enabled = false;
  MenuEntry icon = entry("c", "C");
  icon.icon = TrayImage{{9, 9, 9, 255}, 1, 1};
  ASSERT_TRUE(icon_->set_menu(MenuSnapshot{{entry("a", "A2"), off, icon}}).ok());
  std::vector<Shown> shown = layout();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].label, "A2");
  EXPECT_EQ(shown[1].label, "B");
  EXPECT_FALSE(shown[1].enabled);
  ASSERT_TRUE(shown[2].icon_data.has_value());
  EXPECT_EQ(decode_png(*shown[2].icon_data).rgba, (std::vector<std::uint8_t>{9, 9, 9, 255}));
}

}  // namespace
}  // namespace tarnwell::platform::gtk
