// The page bridge of one application: the call key, the set-up scripts, both routes of every web
// view (the "ipc" call endpoint and the message handler), page channels and the parked replies.
//
// Wiring, on the main thread:
//   auto key = CallKey::generate(platform);                  // once, before any web view
//   PageBridge bridge(platform, *key);
//   bridge.set_admission(access_check_admission(*key, check));
//   WebViewHooks hooks;
//   auto link = bridge.attach("main", "main", hooks, {}, find_native_window);
//   ... append the groups' page scripts and the global scripts to hooks.document_start_scripts
//   auto window = platform.create_window(spec, std::move(hooks));
// `find_native_window` returns the web view's NativeWindow (null once it is gone); without it,
// call link->bind(window) after creation and link->release() when the web view goes.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/bridge/call_key.h"
#include "framework/bridge/call_request.h"
#include "framework/bridge/channels.h"
#include "framework/bridge/event_hub.h"
#include "framework/bridge/parked_reply_store.h"
#include "framework/bridge/webview_link.h"
#include "framework/bridge/window_events.h"
#include "framework/core/plugin.h"
#include "framework/platform/platform.h"
#include "framework/platform/traits.h"

namespace tarnwell::bridge {

class WebViewLink;

struct AttachOptions {
  // The security setting that freezes Object.prototype (off in this program).
  bool freeze_object_prototype = false;
};

class PageBridge {
 public:
  PageBridge(platform::Platform& platform, CallKey key,
             const platform::PlatformTraits& traits = platform::host_traits());
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  const CallKey& call_key() const { return key_; }
  const std::shared_ptr<ParkedReplyStore>& parked_replies() const { return parked_; }

  // Every call of every web view goes here after the bridge has read it. Set it before the first
  // web view loads; calls that arrive without one are dropped.
  void set_admission(Admit admit);

  // The set-up scripts 1 to 4 for one web view: bootstrap, sender, metadata, initialisation; on
  // WebKitGTK preceded by the script that defines the page's message channel.
  std::vector<std::string> setup_scripts(const std::string& window_label,
                                         const std::string& webview_label,
                                         const AttachOptions& options = {}) const;

  // Prepares one web view: appends the set-up scripts 1 to 4 to `hooks`, and registers the call
  // endpoint for "ipc" and the message handler. Bind the returned link to the native window.
  // `lookup`, when given, finds the web view's native window (then no bind is needed).
  std::shared_ptr<WebViewLink> attach(const std::string& window_label,
                                      const std::string& webview_label,
                                      platform::WebViewHooks& hooks,
                                      const AttachOptions& options = {},
                                      NativeWindowLookup lookup = {});

  // The page channel that a call's argument names, in the web view that made the call. Fails with
  // the invalid-channel text for a value of another form.
  Result<std::shared_ptr<PageChannel>> page_channel(const Invoke& call,
                                                    const nlohmann::json& value) const;

  // The internal channel group, to register last among the command groups.
  std::unique_ptr<Plugin> make_channel_group() const;

  // The pages' event listeners and the delivery of events into the pages.
  EventHub& events() const { return *events_; }
  // The web view labelled `label`, or null once it is gone. Any thread.
  std::shared_ptr<WebViewLink> webview(const std::string& label) const;

  // Emits a window's event: a file-drag event to the listeners naming the web view, any other to
  // those naming the window (and to listeners of any target). Any thread.
  void emit_window_event(const std::string& window_label, const std::string& webview_label,
                         const PageEvent& event) const;
  // Whether a page listens for the close request of the window `window_label`, naming it as a
  // window or as a web-view window: that listener then decides, and the close is prevented.
  bool page_listens_for_close(const std::string& window_label) const;

  struct Shared;
  struct Links;

 private:
  platform::Platform& platform_;
  const CallKey key_;
  const platform::PlatformTraits& traits_;
  const std::string sender_script_;
  std::shared_ptr<ParkedReplyStore> parked_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<Links> links_;
  std::shared_ptr<EventHub> events_;
};

}  // namespace tarnwell::bridge
