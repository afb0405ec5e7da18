#include "plugins/shell/shell_plugin.h"

namespace tarnwell::shell {

namespace {

class ShellPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "shell"; }
  Status initialize(AppHandle& /*app*/, const nlohmann::json* /*config*/) override { return {}; }
};

}  // namespace

std::unique_ptr<Plugin> make_plugin() { return std::make_unique<ShellPlugin>(); }

}  // namespace tarnwell::shell
