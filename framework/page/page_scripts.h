// The page side of the bridge as script texts: the set-up scripts that run at document creation in
// every page, in front of the page's own scripts, and the page channel class that the global
// scripting interface carries.
#pragma once

#include <string>
#include <string_view>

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
  // The event initialisation piece, which closes the scope; empty when the events half is absent.
  std::string event_script;
};

// One function scope run at once: prototype freeze (when on), pattern record, dispatcher, core
// script, event initialisation.
std::string render_initialisation_script(const InitialisationValues& values);

// The `Channel` class declaration (a page channel), for the global scripting interface.
std::string_view channel_class_script();

// The body encoder function expression (with its replacer), as the sender embeds it.
std::string_view body_encoder_script();

// Replaces every `token` in `text` with `value`; exposed for tests.
std::string replace_all(std::string text, std::string_view token, std::string_view value);

}  // namespace tarnwell::page
