// Tray icons of the application. A built icon belongs to the application: it is stored in the
// application's resource table and its (tray id, resource id) pair in the application's tray list;
// it leaves the notification area once nothing holds it any more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/image.h"
#include "framework/app/menu.h"
#include "framework/app/resources.h"
#include "framework/core/result.h"
#include "framework/platform/tray.h"

namespace tarnwell {

class AppHandle;
class AppState;

// The next value of the process-wide counter that numbers tray icons and generated tray ids.
std::uint32_t next_tray_counter();

// "<process id>-<next counter value>".
std::string generate_tray_id();

class TrayIcon final : public Resource {
 public:
  TrayIcon(std::string id, std::unique_ptr<platform::NativeTrayIcon> native,
           std::shared_ptr<MenuNode> menu, std::weak_ptr<AppState> app);
  // Removes the icon from the notification area: at once on the main thread, posted from others.
  ~TrayIcon() override;

  const std::string& id() const { return id_; }
  // Its entry in the application's resource table.
  ResourceId rid() const { return rid_; }
  const std::shared_ptr<MenuNode>& menu() const { return menu_; }
  // Whether a notification area holds the icon now (main thread).
  bool is_hosted() const { return native_ && native_->is_hosted(); }

  // Changes to the icon run on the main thread: at once there, posted and awaited from others.
  // A failure of the notification area is "tray icon error: " and its message.
  Status set_icon(std::optional<platform::TrayImage> image);
  // Shows `menu` (a menu or a submenu), or no menu, and keeps the notification area's copy in
  // step with its changes.
  Status set_menu(std::shared_ptr<MenuNode> menu);
  Status set_tooltip(std::optional<std::string> text);
  Status set_title(std::optional<std::string> text);
  Status set_visible(bool visible);
  Status set_show_menu_on_left_click(bool on_left);

 private:
  friend class TrayIconBuilder;
  Status on_main(std::function<Status(platform::NativeTrayIcon&)> change);
  void watch_own_menu();

  std::string id_;
  ResourceId rid_ = 0;
  std::unique_ptr<platform::NativeTrayIcon> native_;
  std::shared_ptr<MenuNode> menu_;  // kept alive as long as the icon shows it
  std::shared_ptr<void> menu_watch_;
  std::weak_ptr<AppState> app_;
};

class TrayIconBuilder {
 public:
  // A builder for an icon with a generated tray id.
  TrayIconBuilder();
  explicit TrayIconBuilder(std::string id);

  const std::string& id() const { return id_; }

  TrayIconBuilder& icon(const Image& image);
  TrayIconBuilder& tooltip(std::string text);
  TrayIconBuilder& title(std::string text);
  TrayIconBuilder& menu(std::shared_ptr<MenuNode> menu);
  TrayIconBuilder& show_menu_on_left_click(bool on_left);
  // Registers `listener` as an application-wide menu listener when the icon is built.
  TrayIconBuilder& on_menu_event(MenuEventListener listener);
  // Receives every click on the icon that the notification area reports (main thread).
  TrayIconBuilder& on_click(std::function<void(const platform::TrayClick& click)> handler);

  // Adds the icon to the notification area and hands it to the application (main thread).
  Result<std::shared_ptr<TrayIcon>> build(const AppHandle& app);

 private:
  std::string id_;
  std::optional<platform::TrayImage> icon_;
  std::optional<std::string> tooltip_;
  std::optional<std::string> title_;
  std::shared_ptr<MenuNode> menu_;
  bool menu_on_left_click_ = true;
  MenuEventListener menu_listener_;
  std::function<void(const platform::TrayClick& click)> on_click_;
};

// Whether a notification area holds one of the application's tray icons, through which the user
// can reach the application (main thread).
bool tray_icon_hosted(const AppHandle& app);

// The application's list of (tray id, resource id) pairs, in build order, under one lock.
class TrayList {
 public:
  void add(std::string id, ResourceId rid);
  // The resource id of the first pair with this tray id.
  std::optional<ResourceId> find(const std::string& id) const;
  // Takes the first pair with this tray id out of the list.
  std::optional<ResourceId> remove(const std::string& id);
  void clear();
  std::vector<std::pair<std::string, ResourceId>> entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, ResourceId>> entries_;
};

}  // namespace tarnwell
