#include "framework/app/menu.h"

#include <atomic>

#include "framework/app/app.h"

namespace tarnwell {

std::string generate_menu_id() {
  static std::atomic<std::uint64_t> counter{0};
  return "menu-" + std::to_string(++counter);
}

platform::MenuEntry MenuItem::entry() const {
  platform::MenuEntry entry;
  entry.id = id_;
  entry.label = text_;
  entry.enabled = enabled_;
  entry.accelerator = accelerator_;
  return entry;
}

platform::MenuSnapshot Menu::snapshot() const {
  platform::MenuSnapshot snapshot;
  for (const auto& item : items_) snapshot.entries.push_back(item->entry());
  return snapshot;
}

void add_menu_listener(const AppHandle& app, MenuEventListener listener) {
  app.state().add_menu_listener(std::move(listener));
}

void dispatch_menu_event(const AppHandle& app, const MenuEvent& event) {
  // A copy, called without the lock, so that a listener may add another.
  for (const auto& listener : app.state().menu_listeners()) listener(app, event);
}

bool post_menu_event(const AppHandle& app, MenuEvent event) {
  std::weak_ptr<AppState> weak = app.weak_state();
  return app.platform().post_to_main_thread([weak, event = std::move(event)] {
    if (auto state = weak.lock()) dispatch_menu_event(AppHandle(state), event);
  });
}

}  // namespace tarnwell
