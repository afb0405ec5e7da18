// `updater_from_settings` for the running application: gathers the updater's settings as the
// plugin read them, the package details, the process's arguments and the pre-exit clean-up.
#pragma once

#include "framework/app/app.h"
#include "framework/core/result.h"
#include "plugins/updater/update.h"

namespace tarnwell::updater {

Result<UpdaterSources> updater_sources(const AppHandle& app);

Result<UpdateClient> updater_from_settings(const AppHandle& app);

}  // namespace tarnwell::updater
