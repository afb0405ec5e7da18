// A GTK window holding one WebKitGTK web view.
#pragma once

#include <memory>

#include "framework/platform/platform.h"

namespace tarnwell::platform::gtk {

Result<std::unique_ptr<NativeWindow>> create_gtk_window(const WindowSpec& spec, WebViewHooks hooks);

}  // namespace tarnwell::platform::gtk
