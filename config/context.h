// Assembly of the ApplicationContext from the constant data generated from config/.
#pragma once

#include "framework/app/context.h"
#include "framework/assets/embedded_asset_table.h"

namespace tarnwell::config {

// The embedded asset table value that `run` hands to the context-creation thread.
assets::EmbeddedAssetTable embedded_asset_table();

// Builds the whole record. Takes the assets by value; every failure is a panic on the calling
// thread (only a wrong edit of the built-in data can cause one).
ApplicationContext build_application_context(assets::EmbeddedAssetTable assets);

}  // namespace tarnwell::config
