# The updater's plugin object, apart from the update logic so that the logic builds without the
# application layer.
tarnwell_library(tarnwell_plugin_updater
  SOURCES updater_plugin.cpp
  PUBLIC_DEPS tarnwell_app tarnwell_updater)
