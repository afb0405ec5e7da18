// The page side of the bridge as script texts: the set-up scripts that run at document creation in
// every page, in front of the page's own scripts, and the page channel class that the global
// scripting interface carries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell::page {

// WebKitGTK only: defines window.ipc over the web view's "bridge" script message handler. It runs
// ahead of the set-up scripts.
std::string_view webkit_message_channel_script();

// Bootstrap: the page flag and the page internals object, both read-only properties of window.
std::string_view bootstrap_script();

// The sender, with the call key as a literal inside its closure. Render it once per process.
std::string render_sender_script(std::string_view call_key);

// Defines `metadata` with the window's and the web view's labels.
std::string render_metadata_script(std::string_view window_label, std::string_view webview_label);

struct CoreScriptValues {
  // The platform's custom-protocol root URL around the protocol's name, from its traits.
  std::string protocol_url_before_name;
  std::string protocol_url_after_name;
};

struct InitialisationValues {
  bool freeze_object_prototype = false;
  std::string pattern = "brownfield";
  CoreScriptValues core;
};

// One function scope run at once: prototype freeze (when on), pattern record, dispatcher, core
// script, event initialisation (the page-side delivery function).
std::string render_initialisation_script(const InitialisationValues& values);

// The page scripts of the core groups.
// path: `plugins.path` with the platform's separator and list delimiter.
std::string render_path_script(char separator, char delimiter);
// event: the event internals object.
std::string_view event_internals_script();
// window: the drag regions, with the operating system's name.
std::string render_drag_region_script(std::string_view os_name);

// The page script of the shell plugin: the link opening script.
std::string_view link_opening_script();

// Window properties of the page-side listener table and of the delivery function.
inline constexpr std::string_view kListenerTableProperty =
    "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view kDeliveryFunctionProperty =
    "__internal_unstable_listeners_function_id__";

// Records one listener in the page-side table. `event` must pass the event name rule: it stands
// inside single quotes. `target_json` is the listener's target as JSON text.
std::string render_listen_script(std::string_view event, std::uint64_t event_id,
                                 std::string_view target_json, std::uint32_t handler_id);

// Delivers one event to the listeners `event_ids`; `payload_json` goes in unchanged.
std::string render_delivery_script(std::string_view event, std::string_view payload_json,
                                   const std::vector<std::uint64_t>& event_ids);

// The `Channel` class declaration (a page channel), for the global scripting interface.
std::string_view channel_class_script();

// The body encoder function expression (with its replacer), as the sender embeds it.
std::string_view body_encoder_script();

// Replaces every `token` in `text` with `value`; exposed for tests.
std::string replace_all(std::string text, std::string_view token, std::string_view value);

}  // namespace tarnwell::page
