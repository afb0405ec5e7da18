// Prints the bundle kind this program file carries; the marker test patches copies of it.
#include <cstdio>

#include "plugins/updater/bundle_kind.h"

int main() {
  std::string_view name =
      tarnwell::updater::installer_kind_name(tarnwell::updater::read_bundle_kind());
  std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
  return 0;
}
