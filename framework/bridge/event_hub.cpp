/*
 * Keeps every web view's listeners in nested maps behind one mutex and delivers emitted events
 * into pages. A listen first runs the page's registration script and records the listener here
 * only once the page ran it, holding the hub weakly while it waits. An emit takes a snapshot of
 * the matching listener ids per web view under the lock, then delivers outside it, one web view at
 * a time, each step started from the previous one's completion callback.
 */
#include "framework/bridge/event_hub.h"

#include "framework/bridge/webview_link.h"
#include "framework/page/page_scripts.h"

namespace tarnwell::bridge {
namespace {

// One web view's share of an event: its label and the ids of its listeners that the event reaches.
struct Recipient {
  std::string webview_label;
  std::vector<std::uint64_t> event_ids;
};

// Visits the recipients one after the other, each once the web view before it took its script.
void deliver_from(std::size_t next, const std::shared_ptr<const std::vector<Recipient>>& recipients,
                  const std::shared_ptr<const std::string>& event,
                  const std::shared_ptr<const std::string>& payload_json,
                  const std::shared_ptr<const EventHub::WebViewLookup>& lookup,
                  const std::function<void(Status)>& done) {
  for (; next < recipients->size(); ++next) {
    const Recipient& recipient = (*recipients)[next];
    // The web view is looked up by label at its turn, not when the event was emitted, so one
    // closed in between is passed over.
    std::shared_ptr<WebViewLink> webview = (*lookup)(recipient.webview_label);
    if (webview == nullptr) continue;  // gone: nothing to deliver to
    std::string script = page::render_delivery_script(*event, *payload_json, recipient.event_ids);
    // The loop returns right after starting this evaluation; the callback resumes it at next + 1,
    // and the shared pointers keep the recipients, event, payload and lookup alive for it after
    // this frame is gone.
    webview->evaluate_checked(std::move(script), [=](bool ran) {
      // A web view that went away before it could take the script just misses the event; only
      // one that is still there and refused it ends the delivery.
      if (!ran && webview->alive()) {
        if (done) done(fail("the web view `" + recipient.webview_label + "` refused the event"));
        return;
      }
      deliver_from(next + 1, recipients, event, payload_json, lookup, done);
    });
    return;
  }
  // Reached when no recipients remain, including when every remaining one was gone; done then gets
  // success.
  if (done) done({});
}

}  // namespace

void EventHub::listen(const std::shared_ptr<WebViewLink>& webview, const std::string& event,
                      const EventTarget& target, std::uint32_t handler,
                      std::function<void(Result<std::uint64_t>)> done) {
  // One atomic counter gives each listen its own id across threads; the page gets the id before
  // any native record exists.
  const std::uint64_t event_id = next_event_id_.fetch_add(1);
  std::string script = page::render_listen_script(event, event_id, to_json(target).dump(), handler);
  // If the hub is destroyed before the page answers, done gets the refusal failure and nothing is
  // recorded.
  std::weak_ptr<EventHub> weak_hub = weak_from_this();
  webview->evaluate_checked(
      std::move(script), [weak_hub, label = webview->webview_label(), event, target, handler,
                          event_id, done = std::move(done)](bool ran) {
        std::shared_ptr<EventHub> hub = weak_hub.lock();
        if (!ran || hub == nullptr) {
          done(fail("the web view `" + label + "` refused the listener"));
          return;
        }
        {
          std::lock_guard lock(hub->mutex_);
          // operator[] creates the per-label and per-event maps on first use.
          hub->listeners_[label][event].emplace(event_id, Listener{target, handler});
        }
        done(event_id);
      });
}

void EventHub::unlisten(const std::string& webview_label, const std::string& event,
                        std::uint64_t event_id) {
  std::lock_guard lock(mutex_);
  auto webview = listeners_.find(webview_label);
  // Unknown labels, events or ids are ignored; emptied inner maps stay in place.
  if (webview == listeners_.end()) return;
  auto named = webview->second.find(event);
  if (named == webview->second.end()) return;
  named->second.erase(event_id);
}

void EventHub::emit(const std::string& event, const nlohmann::json& payload,
                    const ListenerFilter& reaches, const std::function<void(Status)>& done) {
  if (!is_valid_event_name(event)) {
    if (done) done(fail(std::string(kNativeEventNameError) + event));
    return;
  }
  // The snapshot is taken under the lock and delivered after it is released, so no script or
  // callback runs while mutex_ is held; a listener recorded after this point misses the event.
  auto recipients = std::make_shared<std::vector<Recipient>>();
  {
    std::lock_guard lock(mutex_);
    for (const auto& [label, by_event] : listeners_) {
      auto named = by_event.find(event);
      if (named == by_event.end()) continue;
      Recipient recipient{label, {}};
      for (const auto& [id, listener] : named->second) {
        if (reaches(listener.target)) recipient.event_ids.push_back(id);
      }
      if (!recipient.event_ids.empty()) recipients->push_back(std::move(recipient));
    }
  }
  if (recipients->empty()) {
    if (done) done({});
    return;
  }
  // The payload is serialized once for all web views; invalid UTF-8 in its strings is replaced
  // rather than throwing.
  auto payload_json = std::make_shared<const std::string>(
      payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  // lookup_ is copied into its own shared object, so the delivery chain holds no reference to the
  // hub.
  deliver_from(0, recipients, std::make_shared<const std::string>(event), payload_json,
               std::make_shared<const WebViewLookup>(lookup_), done);
}

bool EventHub::has_listener(const std::string& event, const ListenerFilter& reaches) const {
  std::lock_guard lock(mutex_);
  for (const auto& [label, by_event] : listeners_) {
    auto named = by_event.find(event);
    if (named == by_event.end()) continue;
    for (const auto& [id, listener] : named->second) {
      if (reaches(listener.target)) return true;
    }
  }
  return false;
}

}  // namespace tarnwell::bridge
