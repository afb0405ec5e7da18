/*
 * Connects each web view to the application's single admission function. attach records the web
 * view's link in a label map under a mutex and appends its set-up scripts. It then installs two
 * handlers, one for POSTs to the call endpoint and one for page messages. Both handlers turn a
 * page request into a CallRequest and pass it to the Admit stored by set_admission. The handlers
 * hold the link weakly and copy the shared_ptrs to Shared, the parked store and two per-web-view
 * URL memos, so they keep working after the bridge itself is destroyed. The EventHub and
 * page_channel find web views by label through the same map.
 */
#include "framework/bridge/page_bridge.h"

#include "framework/bridge/channel_group.h"
#include "framework/bridge/message_route.h"
#include "framework/bridge/post_route.h"
#include "framework/bridge/reply_scripts.h"
#include "framework/bridge/webview_link.h"
#include "framework/bridge/wire_names.h"
#include "framework/core/async_runtime.h"
#include "framework/page/page_scripts.h"

namespace tarnwell::bridge {

// What the handlers of every web view share with the bridge; they may outlive it.
struct PageBridge::Shared {
  Admit admit;  // main thread only
};

// Every web view's link, by web-view label; the event hub's deliveries may outlive the bridge.
struct PageBridge::Links {
  // Guards by_label: attach writes it on the main thread, while find may run on any thread.
  mutable std::mutex mutex;
  // Entries are weak, so the map never keeps a link alive. Attaching the same label again replaces
  // the earlier entry, and nothing here erases entries, so an expired one simply yields null.
  std::map<std::string, std::weak_ptr<WebViewLink>> by_label;

  // Gives null both for an unknown label and for a link that has already been destroyed.
  std::shared_ptr<WebViewLink> find(const std::string& label) const {
    std::lock_guard lock(mutex);
    auto found = by_label.find(label);
    return found == by_label.end() ? nullptr : found->second.lock();
  }
};

namespace {

// With no admission set, the call and its responder are destroyed here, so the page receives no
// reply.
void admit_call(const std::shared_ptr<PageBridge::Shared>& shared, CallRequest request,
                InvokeResponder respond) {
  if (shared->admit) {
    shared->admit(std::move(request), std::move(respond));
  }
}

// A POST whose checks passed, on its way to admission once its body is read.
struct PendingPost {
  CallRequest request;
  platform::SchemeResponder respond;
  std::variant<platform::SchemeResponse, InvokeBody> body;
};

// Either sends the refusal that reading the body produced straight back, or moves the body into
// the request and admits it. This leaves `post` moved-from, so it is called once per post.
void admit_post(const std::shared_ptr<PageBridge::Shared>& shared, PendingPost& post) {
  if (auto* refused = std::get_if<platform::SchemeResponse>(&post.body)) {
    post.respond(std::move(*refused));
    return;
  }
  post.request.body = std::move(std::get<InvokeBody>(post.body));
  admit_call(shared, std::move(post.request), make_post_responder(std::move(post.respond)));
}

}  // namespace

// The sender script is rendered once from the key and reused for every web view. The EventHub's
// lookup holds links_ by shared_ptr, so deliveries can still find web views after the bridge is
// gone.
PageBridge::PageBridge(platform::Platform& platform, CallKey key,
                       const platform::PlatformTraits& traits)
    : platform_(platform),
      key_(std::move(key)),
      traits_(traits),
      sender_script_(page::render_sender_script(key_.text())),
      parked_(std::make_shared<ParkedReplyStore>()),
      shared_(std::make_shared<Shared>()),
      links_(std::make_shared<Links>()),
      events_(std::make_shared<EventHub>(
          [links = links_](const std::string& label) { return links->find(label); })) {}

PageBridge::~PageBridge() = default;

// Every handler installed so far shares shared_, so this also changes admission for web views that
// are already attached.
void PageBridge::set_admission(Admit admit) { shared_->admit = std::move(admit); }

std::vector<std::string> PageBridge::setup_scripts(const std::string& window_label,
                                                   const std::string& webview_label,
                                                   const AttachOptions& options) const {
  page::InitialisationValues init;
  init.freeze_object_prototype = options.freeze_object_prototype;
  init.pattern = "brownfield";
  platform::CustomProtocolUrlForm protocol_url =
      platform::custom_protocol_url_form(traits_, "http");
  init.core.protocol_url_before_name = std::move(protocol_url.before_name);
  init.core.protocol_url_after_name = std::move(protocol_url.after_name);
  std::vector<std::string> scripts;
  if (traits_.os == platform::TargetOs::Linux) {
    scripts.emplace_back(page::webkit_message_channel_script());
  }
  scripts.emplace_back(page::bootstrap_script());
  scripts.push_back(sender_script_);
  scripts.push_back(page::render_metadata_script(window_label, webview_label));
  scripts.push_back(page::render_initialisation_script(init));
  return scripts;
}

std::shared_ptr<WebViewLink> PageBridge::attach(const std::string& window_label,
                                                const std::string& webview_label,
                                                platform::WebViewHooks& hooks,
                                                const AttachOptions& options,
                                                NativeWindowLookup lookup) {
  // The link is registered before any handler exists, so webview(label) and page_channel can find
  // it as soon as attach returns.
  auto link =
      std::make_shared<WebViewLink>(platform_, window_label, webview_label, std::move(lookup));
  {
    std::lock_guard lock(links_->mutex);
    links_->by_label[webview_label] = link;
  }
  for (std::string& script : setup_scripts(window_label, webview_label, options)) {
    hooks.document_start_scripts.push_back(std::move(script));
  }

  // The handlers hold the link weakly: the web view owns its handlers, and the link must not keep
  // itself alive through them.
  std::weak_ptr<WebViewLink> weak_link = link;
  auto shared = shared_;
  auto parked = parked_;
  // The document URL and the Origin that the web view's calls last came with, each parsed once.
  // Main thread only, where every handler runs.
  auto documents = std::make_shared<UrlMemo>();
  auto origins = std::make_shared<UrlMemo>();

  hooks.schemes[std::string(kCallEndpointProtocol)] = [weak_link, shared, documents, origins](
                                                          platform::SchemeRequest request,
                                                          platform::SchemeResponder respond) {
    std::shared_ptr<WebViewLink> webview = weak_link.lock();
    // The check passes only while the link object exists and reports itself alive; otherwise the
    // head check answers 500 "failed to acquire webview reference".
    auto outcome = accept_post_head(request, webview != nullptr && webview->alive(), *origins);
    if (auto* response = std::get_if<platform::SchemeResponse>(&outcome)) {
      respond(std::move(*response));
      return;
    }
    PostCall& call = std::get<PostCall>(outcome);
    // Credited with the committed document only when the web view's Origin names it.
    std::shared_ptr<const Url> document = documents->parsed(request.page_url);
    const bool credited = document != nullptr && origin_names_document(*call.origin_url, *document);
    // Built whole, so that no default body is made only to be replaced.
    PendingPost post{.request = {.command = std::move(call.command),
                                 .callback = call.callback,
                                 .error = call.error,
                                 .origin = credited ? std::move(request.page_url) : std::string(),
                                 .origin_url = credited ? std::move(document) : nullptr,
                                 .headers = std::move(request.headers),
                                 .body = InvokeBody(),  // read next
                                 .call_key = std::move(call.call_key),
                                 .webview = webview},
                     .respond = std::move(respond),
                     .body = {}};
    // Byte bodies need no parsing and are always taken inline. JSON bodies are also read inline
    // below kBodyReadOffMainThread (4 MiB), so a 5 MiB JSON body goes to the worker while a 5 MiB
    // byte body does not.
    if (!call.json_body || request.body.size() < kBodyReadOffMainThread) {
      post.body = read_post_body(call.json_body, std::move(request.body));
      admit_post(shared, post);
      return;
    }
    // Calls that arrive meanwhile are admitted without waiting for this one.
    auto pending = std::make_shared<PendingPost>(std::move(post));
    AsyncRuntime::global().spawn(
        [shared, webview = std::move(webview), pending, body = std::move(request.body)]() mutable {
          pending->body = read_post_body(true, std::move(body));
          // Admission returns to the main thread because Admit is main-thread only. The worker's
          // strong reference to the web view keeps the link alive until this is posted.
          webview->run_on_main_thread([shared, pending] { admit_post(shared, *pending); });
        });
  };

  // When the link reports that a document has ended, it passes that document's id here, and every
  // reply body parked for it is dropped.
  link->set_document_end_handler([parked](std::uint64_t ended) { parked->drop_owner(ended); });
  // Holds the link weakly, so a document end that arrives after the link is destroyed does
  // nothing.
  hooks.on_document_ended = [weak_link] {
    if (std::shared_ptr<WebViewLink> webview = weak_link.lock()) {
      webview->end_document();
    }
  };

  hooks.on_message = [weak_link, shared, parked, documents](platform::PageMessage message) {
    std::shared_ptr<WebViewLink> webview = weak_link.lock();
    // Messages to a destroyed or dead web view are dropped without any reply.
    if (webview == nullptr || !webview->alive()) {
      return;
    }
    auto parsed = parse_message_call(message.body);
    if (!parsed) {
      // An unreadable message only logs the reader's error in the page; no callback runs.
      webview->evaluate(json_error_script(parsed.error().message));
      return;
    }
    MessageCall& call = *parsed;
    // The third flag is false when the page reported the custom protocol blocked, and for the
    // channel-fetch command itself.
    const MessageReplyTarget target{
        call.callback, call.error,
        !call.custom_protocol_ipc_blocked && call.command != kChannelFetchCommand};
    // Unlike POSTs, message calls are always credited with the page URL the message arrived with;
    // no Origin check applies.
    std::shared_ptr<const Url> origin_url = documents->parsed(message.page_url);
    CallRequest call_request{.command = std::move(call.command),
                             .callback = call.callback,
                             .error = call.error,
                             .origin = std::move(message.page_url),
                             .origin_url = std::move(origin_url),
                             .headers = std::move(call.headers),
                             .body = std::move(call.payload),
                             .call_key = std::move(call.call_key),
                             .webview = webview,
                             .custom_protocol_ipc_blocked = call.custom_protocol_ipc_blocked};
    admit_call(
        shared, std::move(call_request),
        make_message_responder(target, std::move(webview), parked, std::move(message.reply)));
  };
  return link;
}

// Fails first on an argument of the wrong form, then when the calling web view's label no longer
// resolves to a live link.
Result<std::shared_ptr<PageChannel>> PageBridge::page_channel(const Invoke& call,
                                                              const nlohmann::json& value) const {
  auto id = parse_channel_argument(value);
  if (!id) {
    return id.error();
  }
  std::shared_ptr<WebViewLink> webview = links_->find(call.webview_label);
  if (webview == nullptr) {
    return fail("failed to acquire webview reference");
  }
  return std::make_shared<PageChannel>(*id, std::move(webview), parked_);
}

// Each channel group shares the bridge's parked store, the same one the message responders park
// into.
std::unique_ptr<Plugin> PageBridge::make_channel_group() const {
  return std::make_unique<ChannelGroup>(parked_);
}

std::shared_ptr<WebViewLink> PageBridge::webview(const std::string& label) const {
  return links_->find(label);
}

// Events from the web view reach only listeners that name the web view's label; all other events
// are filtered by the window's label.
void PageBridge::emit_window_event(const std::string& window_label,
                                   const std::string& webview_label, const PageEvent& event) const {
  if (event.from_webview) {
    events_->emit(event.name, event.payload, [webview_label](const EventTarget& listener) {
      return webview_event_reaches(webview_label, listener);
    });
    return;
  }
  events_->emit(event.name, event.payload, [window_label](const EventTarget& listener) {
    return window_event_reaches(window_label, listener);
  });
}

bool PageBridge::page_listens_for_close(const std::string& window_label) const {
  return events_->has_listener(close_requested_event_name(), [&window_label](
                                                                 const EventTarget& listener) {
    // Listeners of kind Any are excluded, so only a listener that names this window counts as
    // deciding the close.
    return listener.kind != EventTarget::Kind::Any && window_event_reaches(window_label, listener);
  });
}

}  // namespace tarnwell::bridge
