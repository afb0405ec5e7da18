// Tray icons as objects on the shared session connection, each at a path of its own, so that a
// host reaches every icon and tells their signals apart whichever name of the connection it uses.
// The first icon sits at the protocol's usual /StatusNotifierItem, owns the bus name
// "org.kde.StatusNotifierItem-<pid>-<number>" and is registered with the StatusNotifierWatcher by
// that name; releasing the name on removal tells the host that it is gone. Further icons sit at
// /StatusNotifierItem/<number> and are registered by path, which the watcher combines with our
// connection's unique name. The menu is served by libdbusmenu-glib (on that same connection) at a
// path of its own that the item's Menu property names.
#include "framework/platform/gtk/tray_sni.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/platform/gtk/gtk_menu.h"
#include "framework/platform/gtk/main_loop.h"
#include "framework/platform/gtk/popup_menu.h"

namespace tarnwell::platform::gtk {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kNoMenuPath = "/NO_DBUSMENU";
constexpr const char* kMenuIdKey = "tarnwell-menu-id";
constexpr int kBusCallTimeoutMs = 5000;

// The item's methods and signals; its properties come from kItemProperties.
constexpr const char* kItemMethodsAndSignals = R"xml(
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
)xml";

GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

// The protocol wants ARGB32 in network byte order: A, R, G, B per pixel.
GVariant* pixmaps_of(const std::optional<TrayImage>& image) {
  if (!image || image->width == 0 || image->height == 0 ||
      image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4) {
    return empty_pixmaps();
  }
  std::vector<std::uint8_t> argb(image->rgba.size());
  for (std::size_t i = 0; i + 3 < image->rgba.size(); i += 4) {
    argb[i] = image->rgba[i + 3];
    argb[i + 1] = image->rgba[i];
    argb[i + 2] = image->rgba[i + 1];
    argb[i + 3] = image->rgba[i + 2];
  }
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariant* pixmap = g_variant_new("(ii@ay)", static_cast<gint32>(image->width),
                                   static_cast<gint32>(image->height), bytes);
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
}

class SniBackend;

class SniItem final : public NativeTrayIcon {
 public:
  SniItem(SniBackend& backend, TrayIconSpec spec);
  ~SniItem() override;

  Status set_icon(std::optional<TrayImage> icon) override {
    spec_.icon = std::move(icon);
    emit("NewIcon");
    return {};
  }
  Status set_tooltip(std::optional<std::string> tooltip) override {
    spec_.tooltip = std::move(tooltip);
    emit("NewToolTip");
    return {};
  }
  Status set_title(std::optional<std::string> title) override {
    spec_.title = std::move(title);
    emit("NewTitle");
    return {};
  }
  Status set_menu(std::optional<MenuSnapshot> menu) override {
    spec_.menu = std::move(menu);
    build_menu();
    return {};
  }
  Status set_visible(bool visible) override {
    spec_.visible = visible;
    emit("NewStatus", g_variant_new("(s)", status()));
    return {};
  }
  Status set_menu_on_left_click(bool on_left) override {
    spec_.menu_on_left_click = on_left;
    return {};
  }
  bool is_hosted() const override { return hosted_; }

  const TrayIconSpec& spec() const { return spec_; }
  const std::string& menu_path() const { return menu_path_; }
  const char* status() const { return spec_.visible ? "Active" : "Passive"; }

  // The value of one property, floating; null for an unknown name.
  GVariant* property(const char* name) const;
  // Tells the watcher about this item (again); a refusal or a missing watcher is not an error.
  void register_with_watcher();
  void watcher_gone() { hosted_ = false; }

 private:
  void export_item(GDBusConnection* bus);
  bool own_bus_name(GDBusConnection* bus);
  void answer(const gchar* interface_name, const gchar* method_name, GVariant* parameters,
              GDBusMethodInvocation* invocation);
  void handle_method(const char* method, GVariant* parameters);
  void build_menu();
  void drop_menu();
  DbusmenuMenuitem* make_entry(const MenuEntry& entry);
  void emit(const char* signal, GVariant* parameters = nullptr);
  static void on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);
  static void on_registered(GObject* bus, GAsyncResult* result, gpointer self);

  SniBackend& backend_;
  TrayIconSpec spec_;
  bool at_usual_path_;  // registered by bus name, at kItemPath
  std::string item_path_;
  std::string bus_name_;  // empty unless at_usual_path_
  std::string menu_path_;
  guint object_id_ = 0;
  bool reachable_ = false;  // exported, and owning bus_name_ when there is one
  bool hosted_ = false;     // the watcher took the item
  GCancellable* registration_ = g_cancellable_new();
  PopupMenu popup_;
  DbusmenuServer* server_ = nullptr;
  DbusmenuMenuitem* root_ = nullptr;
  std::vector<DbusmenuMenuitem*> leaves_;  // entries with an activation handler
};

// The item's properties: the introspection data, Get and GetAll all read this one table.
struct ItemProperty {
  const char* name;
  const char* signature;
  GVariant* (*value)(const SniItem& item);  // floating
};

GVariant* empty_string(const SniItem& /*item*/) { return g_variant_new_string(""); }
GVariant* no_pixmaps(const SniItem& /*item*/) { return empty_pixmaps(); }

constexpr ItemProperty kItemProperties[] = {
    {"Category", "s", [](const SniItem&) { return g_variant_new_string("ApplicationStatus"); }},
    {"Id", "s", [](const SniItem& item) { return g_variant_new_string(item.spec().id.c_str()); }},
    {"Title", "s",
     [](const SniItem& item) {
       return g_variant_new_string(item.spec().title.value_or("").c_str());
     }},
    {"Status", "s", [](const SniItem& item) { return g_variant_new_string(item.status()); }},
    {"WindowId", "i", [](const SniItem&) { return g_variant_new_int32(0); }},
    {"IconName", "s", empty_string},
    {"IconPixmap", "a(iiay)", [](const SniItem& item) { return pixmaps_of(item.spec().icon); }},
    {"OverlayIconName", "s", empty_string},
    {"OverlayIconPixmap", "a(iiay)", no_pixmaps},
    {"AttentionIconName", "s", empty_string},
    {"AttentionIconPixmap", "a(iiay)", no_pixmaps},
    {"AttentionMovieName", "s", empty_string},
    {"ToolTip", "(sa(iiay)ss)",
     [](const SniItem& item) {
       return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(),
                            item.spec().tooltip.value_or("").c_str(), "");
     }},
    // With ItemIsMenu the host opens the menu on a left click as well as on a right click.
    {"ItemIsMenu", "b",
     [](const SniItem& item) {
       return g_variant_new_boolean(item.spec().menu && item.spec().menu_on_left_click);
     }},
    {"Menu", "o",
     [](const SniItem& item) {
       return g_variant_new_object_path(item.spec().menu ? item.menu_path().c_str() : kNoMenuPath);
     }},
};

GDBusInterfaceInfo* item_interface_info() {
  static GDBusNodeInfo* node = [] {
    std::string xml = "<node>\n  <interface name=\"";
    xml += kItemInterface;
    xml += "\">\n";
    for (const ItemProperty& property : kItemProperties) {
      xml += "    <property name=\"";
      xml += property.name;
      xml += "\" type=\"";
      xml += property.signature;
      xml += "\" access=\"read\"/>\n";
    }
    xml += kItemMethodsAndSignals;
    xml += "  </interface>\n</node>";
    return g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
  }();
  return node ? node->interfaces[0] : nullptr;
}

class SniBackend final : public TrayBackend {
 public:
  ~SniBackend() override {
    GDBusConnection* bus = connection_;
    if (!bus) return;
    if (watcher_subscription_) g_dbus_connection_signal_unsubscribe(bus, watcher_subscription_);
    g_object_unref(bus);
  }

  Result<std::unique_ptr<NativeTrayIcon>> create_tray_icon(TrayIconSpec spec) override {
    return std::unique_ptr<NativeTrayIcon>(new SniItem(*this, std::move(spec)));
  }

  // The session bus, or null when there is none (the icons then stay invisible).
  GDBusConnection* connection() {
    if (!connect_tried_) {
      connect_tried_ = true;
      GError* error = nullptr;
      connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
      if (error) g_error_free(error);
      if (connection_) watch_watcher();
    }
    return connection_;
  }

  // Adds an item; true when it gets the usual item path, which no other item holds now.
  bool add(SniItem* item) {
    items_.push_back(item);
    if (usual_path_holder_) return false;
    usual_path_holder_ = item;
    return true;
  }

  void remove(SniItem* item) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    if (usual_path_holder_ == item) usual_path_holder_ = nullptr;
  }

 private:
  // A new watcher (the notification area was recreated) knows nothing of our items.
  void watch_watcher() {
    watcher_subscription_ = g_dbus_connection_signal_subscribe(
        connection_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", kWatcherName, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
           GVariant* parameters, gpointer data) {
          auto* self = static_cast<SniBackend*>(data);
          MainLoop::instance().trap([&] {
            const gchar* new_owner = nullptr;
            g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
            bool gone = !new_owner || !*new_owner;
            for (SniItem* item : self->items_) {
              if (gone) {
                item->watcher_gone();
              } else {
                item->register_with_watcher();
              }
            }
          });
        },
        this, nullptr);
  }

  GDBusConnection* connection_ = nullptr;
  bool connect_tried_ = false;
  guint watcher_subscription_ = 0;
  std::vector<SniItem*> items_;
  SniItem* usual_path_holder_ = nullptr;
};

// ---------------------------------------------------------------------------------------------

SniItem::SniItem(SniBackend& backend, TrayIconSpec spec)
    : backend_(backend),
      spec_(std::move(spec)),
      at_usual_path_(backend_.add(this)),
      item_path_(at_usual_path_ ? std::string(kItemPath)
                                : std::string(kItemPath) + "/" + std::to_string(spec_.number)),
      menu_path_("/org/tarnwell/tray/" + std::to_string(spec_.number) + "/menu"),
      popup_([this](const std::string& id) {
        if (spec_.on_menu_item) spec_.on_menu_item(id);
      }) {
  if (at_usual_path_) {
    bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                std::to_string(spec_.number);
  }
  GDBusConnection* bus = backend_.connection();
  build_menu();
  if (!bus) return;
  export_item(bus);
  register_with_watcher();
}

SniItem::~SniItem() {
  g_cancellable_cancel(registration_);  // an answer still on its way must not reach this item
  g_object_unref(registration_);
  drop_menu();
  backend_.remove(this);
  GDBusConnection* bus = backend_.connection();
  if (!bus) return;
  if (object_id_) g_dbus_connection_unregister_object(bus, object_id_);
  if (!reachable_ || bus_name_.empty()) return;
  // Waiting for the bus's answer makes sure the name is gone, so the watcher drops the item, even
  // when the process ends right after.
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", bus_name_.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      kBusCallTimeoutMs, nullptr, &error);
  if (reply) g_variant_unref(reply);
  if (error) {
    g_error_free(error);
    std::fputs("Error removing system tray icon\n", stderr);
  }
}

void SniItem::export_item(GDBusConnection* bus) {
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection*, const gchar*, const gchar*, const gchar* interface_name,
         const gchar* method_name, GVariant* parameters, GDBusMethodInvocation* invocation,
         gpointer self) {
        MainLoop::instance().trap([&] {
          static_cast<SniItem*>(self)->answer(interface_name, method_name, parameters, invocation);
        });
      },
      nullptr,
      nullptr,
      {}};
  object_id_ = g_dbus_connection_register_object(bus, item_path_.c_str(), item_interface_info(),
                                                 &vtable, this, nullptr, nullptr);
  reachable_ = object_id_ != 0 && (bus_name_.empty() || own_bus_name(bus));
}

// Owning the name first means the watcher, which follows the name, sees it as soon as it is told;
// RequestName answers from the bus itself, so waiting for it is short.
bool SniItem::own_bus_name(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", bus_name_.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr);
  if (!reply) return false;
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  return result == 1 /* PRIMARY_OWNER */ || result == 4 /* ALREADY_OWNER */;
}

void SniItem::register_with_watcher() {
  GDBusConnection* bus = backend_.connection();
  if (!bus || !reachable_) return;
  const std::string& service = at_usual_path_ ? bus_name_ : item_path_;
  // Asynchronous: a watcher that reads our properties before it answers must not wait for us.
  g_dbus_connection_call(bus, kWatcherName, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", service.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusCallTimeoutMs, registration_,
                         on_registered, this);
}

void SniItem::answer(const gchar* interface_name, const gchar* method_name, GVariant* parameters,
                     GDBusMethodInvocation* invocation) {
  if (g_strcmp0(interface_name, "org.freedesktop.DBus.Properties") != 0) {
    handle_method(method_name, parameters);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  if (g_strcmp0(method_name, "Get") == 0) {
    const gchar* property_name = nullptr;
    g_variant_get(parameters, "(&s&s)", nullptr, &property_name);
    GVariant* value = property(property_name);
    if (!value) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.InvalidArgs", "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  } else if (g_strcmp0(method_name, "GetAll") == 0) {
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
    for (const ItemProperty& item_property : kItemProperties)
      g_variant_builder_add(&all, "{sv}", item_property.name, item_property.value(*this));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &all));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.PropertyReadOnly",
                                               "the tray icon's properties are read-only");
  }
}

void SniItem::on_registered(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply) g_variant_unref(reply);
  bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  if (cancelled) return;  // the item is gone
  // No watcher, or one that refused: the icon stays invisible.
  static_cast<SniItem*>(self)->hosted_ = reply != nullptr;
}

GVariant* SniItem::property(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const ItemProperty& property : kItemProperties) {
    if (std::strcmp(property.name, name) == 0) return property.value(*this);
  }
  return nullptr;
}

void SniItem::handle_method(const char* method, GVariant* parameters) {
  std::string_view m = method ? method : "";
  if (m == "Scroll") return;
  gint32 x = 0, y = 0;
  g_variant_get(parameters, "(ii)", &x, &y);
  TrayClick click;
  click.x = x;
  click.y = y;
  if (m == "Activate") {
    click.button = TrayMouseButton::Left;
  } else if (m == "SecondaryActivate") {
    click.button = TrayMouseButton::Middle;
  } else if (m == "ContextMenu") {
    click.button = TrayMouseButton::Right;
  } else {
    return;
  }
  // A host that does not show the Menu itself (it ignores ItemIsMenu) sends Activate or
  // SecondaryActivate on a click: the same menu then opens here, at the point it names.
  bool menu_click = (m == "Activate" && spec_.menu_on_left_click) || m == "SecondaryActivate";
  if (menu_click && spec_.menu) popup_.show(*spec_.menu, x, y);
  if (spec_.on_click) spec_.on_click(click);
}

// The "shortcut" property: one chord, its modifiers then its key.
void add_shortcut(DbusmenuMenuitem* item, const KeyChord& chord) {
  GVariantBuilder keys;
  g_variant_builder_init(&keys, G_VARIANT_TYPE("as"));
  if (chord.ctrl) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_CONTROL);
  if (chord.alt) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_ALT);
  if (chord.shift) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_SHIFT);
  if (chord.super) g_variant_builder_add(&keys, "s", DBUSMENU_MENUITEM_SHORTCUT_SUPER);
  g_variant_builder_add(&keys, "s", chord.key.c_str());
  GVariant* one = g_variant_builder_end(&keys);
  dbusmenu_menuitem_property_set_variant(item, DBUSMENU_MENUITEM_PROP_SHORTCUT,
                                         g_variant_new_array(G_VARIANT_TYPE("as"), &one, 1));
}

// The "icon-data" property: the pixels the window's menus show, as a PNG file.
void add_icon_data(DbusmenuMenuitem* item, const TrayImage& icon) {
  GdkPixbuf* pixbuf = menu_icon_pixbuf(icon);
  if (!pixbuf) return;
  gchar* png = nullptr;
  gsize size = 0;
  if (gdk_pixbuf_save_to_buffer(pixbuf, &png, &size, "png", nullptr, nullptr)) {
    dbusmenu_menuitem_property_set_byte_array(item, DBUSMENU_MENUITEM_PROP_ICON_DATA,
                                              reinterpret_cast<const guchar*>(png), size);
  }
  g_free(png);
  g_object_unref(pixbuf);
}

DbusmenuMenuitem* SniItem::make_entry(const MenuEntry& entry) {
  DbusmenuMenuitem* item = dbusmenu_menuitem_new();
  if (entry.kind == MenuEntryKind::Separator) {
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                   DBUSMENU_CLIENT_TYPES_SEPARATOR);
    return item;
  }
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.label.c_str());
  dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
  dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
  if (entry.kind == MenuEntryKind::Check) {
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                   DBUSMENU_MENUITEM_TOGGLE_CHECK);
    dbusmenu_menuitem_property_set_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                       entry.checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                     : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
  }
  if (entry.icon_name) {
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_ICON_NAME,
                                   entry.icon_name->c_str());
  } else if (entry.icon) {
    add_icon_data(item, *entry.icon);
  }
  if (entry.shortcut) add_shortcut(item, *entry.shortcut);
  // Submenus nest no deeper than the menu model allows, so the recursion is bounded.
  if (entry.is_submenu()) {
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                   DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
    for (const MenuEntry& child : entry.children) {
      DbusmenuMenuitem* made = make_entry(child);
      dbusmenu_menuitem_child_append(item, made);
      g_object_unref(made);
    }
  }
  g_object_set_data_full(G_OBJECT(item), kMenuIdKey, g_strdup(entry.id.c_str()), g_free);
  g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated),
                   this);
  leaves_.push_back(item);
  return item;
}

void SniItem::on_item_activated(DbusmenuMenuitem* item, guint, gpointer self) {
  MainLoop::instance().trap([&] {
    auto* me = static_cast<SniItem*>(self);
    if (!dbusmenu_menuitem_property_get_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED)) return;
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMenuIdKey));
    if (me->spec_.on_menu_item && id) me->spec_.on_menu_item(id);
  });
}

void SniItem::drop_menu() {
  for (DbusmenuMenuitem* leaf : leaves_) g_signal_handlers_disconnect_by_data(leaf, this);
  leaves_.clear();
  if (server_) {
    g_object_unref(server_);  // unexports the menu
    server_ = nullptr;
  }
  if (root_) {
    g_object_unref(root_);
    root_ = nullptr;
  }
}

void SniItem::build_menu() {
  if (!spec_.menu) {
    drop_menu();
    return;
  }
  for (DbusmenuMenuitem* leaf : leaves_) g_signal_handlers_disconnect_by_data(leaf, this);
  leaves_.clear();
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const MenuEntry& entry : spec_.menu->entries) {
    DbusmenuMenuitem* made = make_entry(entry);
    dbusmenu_menuitem_child_append(root, made);
    g_object_unref(made);
  }
  if (!server_) server_ = dbusmenu_server_new(menu_path_.c_str());
  dbusmenu_server_set_root(server_, root);
  if (root_) g_object_unref(root_);
  root_ = root;
}

void SniItem::emit(const char* signal, GVariant* parameters) {
  GDBusConnection* bus = backend_.connection();
  if (!bus || !reachable_) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return;
  }
  g_dbus_connection_emit_signal(bus, nullptr, item_path_.c_str(), kItemInterface, signal,
                                parameters, nullptr);
}

}  // namespace

std::unique_ptr<TrayBackend> create_sni_tray_backend() { return std::make_unique<SniBackend>(); }

}  // namespace tarnwell::platform::gtk
