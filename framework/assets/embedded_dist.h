// The table of the program's own web assets, generated when the program is built from every file
// of dist/ (library tarnwell_embedded_dist).
#pragma once

#include "framework/assets/embedded_asset_table.h"

namespace tarnwell::assets {

EmbeddedAssetTable embedded_dist_assets();

}  // namespace tarnwell::assets
