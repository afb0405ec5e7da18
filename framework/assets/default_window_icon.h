// The icon every window gets when it is created without one of its own: a 32 x 32 opaque square
// of the brand colour #6366F1.
#pragma once

#include "framework/core/rgba_image.h"

namespace tarnwell::assets {

// The pixels are constant data that lives for the whole process.
RgbaImage default_window_icon();

}  // namespace tarnwell::assets
