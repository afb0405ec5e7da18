#include "plugins/process/process_plugin.h"

namespace tarnwell::process {

namespace {

class ProcessPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  Status initialize(AppHandle& /*app*/, const nlohmann::json* /*config*/) override { return {}; }
};

}  // namespace

std::unique_ptr<Plugin> make_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace tarnwell::process
