#include "src/shell.h"

namespace tarnwell::shell {

Status setup_app(AppHandle& /*app*/) { return {}; }

}  // namespace tarnwell::shell
