/*
 * Builds the six global scripts once, pairing each embedded text with a label and the byte count
 * generated alongside it.
 */
#include "framework/page/global_api_scripts.h"

#include "framework/page/embedded.h"
#include "global/global_api_lengths.h"  // generated next to the joined texts

TARNWELL_EMBEDDED_TEXT(global_bundle_js)
TARNWELL_EMBEDDED_TEXT(global_autostart_js)
TARNWELL_EMBEDDED_TEXT(global_notification_js)
TARNWELL_EMBEDDED_TEXT(global_process_js)
TARNWELL_EMBEDDED_TEXT(global_shell_js)
TARNWELL_EMBEDDED_TEXT(global_updater_js)

namespace tarnwell::page {

const GlobalApiScripts& global_api_scripts() {
  // A function-local static, so the table is built on the first call and every later call returns
  // the same object; entry i takes kGlobalApiScriptBytes[i], so the order here must match the
  // generated lengths.
  static const GlobalApiScripts scripts{{
      {"global API bundle", embedded::global_bundle_js, embedded::kGlobalApiScriptBytes[0]},
      {"autostart", embedded::global_autostart_js, embedded::kGlobalApiScriptBytes[1]},
      {"notification", embedded::global_notification_js, embedded::kGlobalApiScriptBytes[2]},
      {"process", embedded::global_process_js, embedded::kGlobalApiScriptBytes[3]},
      {"shell", embedded::global_shell_js, embedded::kGlobalApiScriptBytes[4]},
      {"updater", embedded::global_updater_js, embedded::kGlobalApiScriptBytes[5]},
  }};
  return scripts;
}

}  // namespace tarnwell::page
