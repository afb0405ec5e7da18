#include "plugins/notification/notification_plugin.h"

namespace tarnwell::notification {

namespace {

class NotificationPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "notification"; }
  Status initialize(AppHandle& /*app*/, const nlohmann::json* /*config*/) override { return {}; }
};

}  // namespace

std::unique_ptr<Plugin> make_plugin() { return std::make_unique<NotificationPlugin>(); }

}  // namespace tarnwell::notification
