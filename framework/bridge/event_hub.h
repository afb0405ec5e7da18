// The native half of page events: every web view's listeners (per web view, per event name) and
// the delivery of an emitted event into the pages whose listeners it reaches.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/bridge/event_target.h"
#include "framework/core/result.h"

namespace tarnwell::bridge {

class WebViewLink;

// Whether a listener registered for a target gets the event at hand.
using ListenerFilter = std::function<bool(const EventTarget& listener)>;

class EventHub : public std::enable_shared_from_this<EventHub> {
 public:
  // Finds a web view's link by its label; null once it is gone.
  using WebViewLookup = std::function<std::shared_ptr<WebViewLink>(const std::string& label)>;

  explicit EventHub(WebViewLookup lookup) : lookup_(std::move(lookup)) {}

  // Make it with std::make_shared: listens that are under way hold it weakly.
  // Records a listener of `event` in `webview`: first in the page (its listener table), then, when
  // the page took that, here. `done` gets the new event id, on the main thread. Any thread.
  void listen(const std::shared_ptr<WebViewLink>& webview, const std::string& event,
              const EventTarget& target, std::uint32_t handler,
              std::function<void(Result<std::uint64_t>)> done);

  // Removes the native record; the page has dropped its function already. Any thread.
  void unlisten(const std::string& webview_label, const std::string& event, std::uint64_t event_id);

  // Delivers `event` with `payload` to the listeners that `reaches` accepts, one script per web
  // view. A web view that is gone is passed over; one that refuses the script ends the delivery,
  // and `done` (optional) then gets the failure, on the main thread. A name that breaks the event
  // name rule delivers nothing. Any thread.
  void emit(const std::string& event, const nlohmann::json& payload, const ListenerFilter& reaches,
            const std::function<void(Status)>& done = {});

  // Whether any web view has a listener of `event` that `reaches` accepts. Any thread.
  bool has_listener(const std::string& event, const ListenerFilter& reaches) const;

 private:
  struct Listener {
    EventTarget target;
    std::uint32_t handler;
  };
  // Event id -> listener, per event name, per web-view label.
  using EventListeners = std::map<std::uint64_t, Listener>;
  using WebViewListeners = std::map<std::string, EventListeners>;

  WebViewLookup lookup_;
  std::atomic<std::uint64_t> next_event_id_{0};
  mutable std::mutex mutex_;
  std::map<std::string, WebViewListeners> listeners_;
};

}  // namespace tarnwell::bridge
