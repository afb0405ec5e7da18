/*
 * Builds a plugin that has only a name and page scripts: its initialize always succeeds, and it
 * returns a copy of the scripts it was given each time they are asked for.
 */
#include "framework/commands/page_script_group.h"

namespace tarnwell::commands {
namespace {

class PageScriptGroup final : public Plugin {
 public:
  PageScriptGroup(std::string name, std::vector<std::string> scripts)
      : name_(std::move(name)), scripts_(std::move(scripts)) {}

  std::string_view name() const override { return name_; }
  Status initialize(AppHandle&, const nlohmann::json*) override { return {}; }
  std::vector<std::string> page_scripts() const override { return scripts_; }

 private:
  std::string name_;
  std::vector<std::string> scripts_;
};

}  // namespace

std::unique_ptr<Plugin> make_page_script_group(std::string name, std::vector<std::string> scripts) {
  return std::make_unique<PageScriptGroup>(std::move(name), std::move(scripts));
}

}  // namespace tarnwell::commands
