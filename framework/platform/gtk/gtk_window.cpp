/*
 * Builds the Linux native window: a GTK toplevel holding a WebKitGTK web view, with an optional
 * menu bar packed above it. Web views that share a profile folder share one web context.
 * Custom-scheme requests from a context are read, small bodies at once and large ones on a worker
 * thread, and routed by web view to the owning window's handlers. Their replies hop back to the
 * main thread. Page messages arrive through a script message handler with reply and reach the
 * hooks with the committed document's URL. GTK and WebKit signals become WindowEvents in physical
 * pixels, and every hook call runs inside MainLoop::trap.
 */
#include "framework/platform/gtk/gtk_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/platform/crash_reloads.h"
#include "framework/platform/gtk/freed_memory.h"
#include "framework/platform/gtk/gtk_menu.h"
#include "framework/platform/gtk/gtk_monitors.h"
#include "framework/platform/gtk/main_loop.h"

namespace tarnwell::platform::gtk {

namespace {

// The name of the script message handler pages post bridge messages to.
constexpr const char* kMessageHandlerName = "bridge";

// What the scheme router needs of one web view: its handlers and the document its calls come from.
struct ViewState {
  // Points at the owning window's hooks_.schemes and is used only while the window's view is
  // listed in a router.
  std::map<std::string, SchemeHandler>* schemes = nullptr;
  // The URL of the last committed main-frame document. Tracked from load-changed rather than
  // taken from webkit_web_view_get_uri(), which names the next address while the old document
  // still runs.
  std::string committed_url;
  // From a navigation's start to its commit (and before the first commit, and after the web
  // process died) the document that sends a call is not known.
  bool navigating = true;

  // An empty string stands for an unknown document, as during a navigation or after the web
  // process died.
  std::string document_url() const { return navigating ? std::string() : committed_url; }
};

// Custom-scheme handlers are registered per web context, and a context is shared by every web view
// with the same profile folder; requests are routed to the hooks of the web view that made them.
struct SchemeRouter {
  // A window adds its web view here when it is made and erases it in its destructor. A request
  // from a view not listed finds no handler.
  std::map<WebKitWebView*, ViewState*> views;
};

// One web context per profile folder, with the router its scheme callbacks use. The entry's
// address is WebKit's callback data, which stays valid because std::map nodes do not move when
// other entries are added.
struct ContextEntry {
  WebKitWebContext* context = nullptr;
  SchemeRouter router;
  // Schemes already registered with this context, so a scheme used by several windows is
  // registered once.
  std::map<std::string, bool> registered_schemes;
};

// Entries are never removed, so each context lasts until the process ends.
std::map<std::string, ContextEntry>& contexts() {
  static std::map<std::string, ContextEntry> table;
  return table;
}

std::string header_reason(int status) {
  // 404 gives "Not Found"; a null phrase becomes an empty string.
  const char* phrase = soup_status_get_phrase(static_cast<guint>(status));
  return phrase ? phrase : "";
}

// Bytes over `buffer` itself (a vector or a string), which they free with their last reference:
// a large body or reply is handed to WebKit without another copy.
template <class Buffer>
GBytes* bytes_taking(Buffer buffer) {
  // The buffer moves to the heap, and its data pointer stays valid until the free function deletes
  // it when the GBytes loses its last reference. data() is taken after the move, so a short string
  // held inside the object also works.
  auto* owned = new Buffer(std::move(buffer));
  return g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<Buffer*>(data); },
      owned);
}

void finish_with_error(WebKitURISchemeRequest* request, const char* text) {
  // Fails the load with a generic GIO error carrying the text.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, text);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Finishes one custom-scheme request. Any thread: the work hops to the main thread, and a second
// call does nothing.
class PendingSchemeRequest {
 public:
  // Holds a reference of its own, so the request lasts until it is finished or this object is
  // destroyed.
  explicit PendingSchemeRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  PendingSchemeRequest(const PendingSchemeRequest&) = delete;
  PendingSchemeRequest& operator=(const PendingSchemeRequest&) = delete;

  // A request that nobody answered (a dropped call) still has to be finished, or WebKit keeps it
  // and its body until the page goes. A failed load produces no HTTP response.
  ~PendingSchemeRequest() {
    WebKitURISchemeRequest* request = request_;
    if (finished_) {
      g_object_unref(request);
      return;
    }
    auto fail_load = [request] {
      finish_with_error(request, "call dropped");
      g_object_unref(request);
    };
    // The last reference may be dropped on a handler's thread, so the WebKit calls are posted to
    // the main thread when needed.
    if (MainLoop::instance().is_main_thread()) {
      fail_load();
    } else {
      MainLoop::instance().post(fail_load);
    }
  }

  // Main thread.
  void finish(SchemeResponse response) {
    // Set first, so the destructor only drops its reference.
    finished_ = true;
    // The stream reads the body where it is: a large reply is not copied once more.
    const auto size = static_cast<gint64>(response.body.size());
    GBytes* bytes = bytes_taking(std::move(response.body));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, size);
    std::string reason = header_reason(response.status);
    webkit_uri_scheme_response_set_status(reply, static_cast<guint>(response.status),
                                          reason.empty() ? nullptr : reason.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      // Content-Type is matched without regard to case and is also set as the response's content
      // type. Every header, that one included, still goes into the header list.
      if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
        webkit_uri_scheme_response_set_content_type(reply, value.c_str());
      }
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request_, reply);
    // Only this function's own references are released here.
    g_object_unref(reply);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

 private:
  WebKitURISchemeRequest* request_;
  bool finished_ = false;  // main thread only
};

// Hands a request, its body read, to the handler of the web view that made it.
void dispatch_scheme_request(ContextEntry& entry, WebKitURISchemeRequest* request,
                             std::vector<std::uint8_t> body) {
  // The view picks the window's ViewState, and the scheme picks the handler within it. A view with
  // no window, or a scheme that window did not declare, fails the load with "no handler".
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  std::string scheme = webkit_uri_scheme_request_get_scheme(request);
  auto found = entry.router.views.find(view);
  SchemeHandler* handler = nullptr;
  if (found != entry.router.views.end()) {
    auto h = found->second->schemes->find(scheme);
    if (h != found->second->schemes->end()) handler = &h->second;
  }
  if (!handler) {
    finish_with_error(request, "no handler");
    return;
  }
  SchemeRequest req;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A request with no method counts as a GET.
  req.method = method ? method : "GET";
  req.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      req.headers.emplace_back(name, value);
    }
  }
  req.body = std::move(body);
  // The page URL is read here, when the request is dispatched, not when the handler answers.
  req.page_url = found->second->document_url();
  // Shared ownership means that if the handler drops its callback without calling it, the last
  // copy's destructor fails the load.
  auto pending = std::make_shared<PendingSchemeRequest>(request);
  // The once_flag makes every call after the first do nothing. The first response wins, and it is
  // finished on the main thread.
  auto done = std::make_shared<std::once_flag>();
  (*handler)(std::move(req), [pending, done](SchemeResponse response) {
    std::call_once(*done, [&] {
      auto finish = [pending, r = std::move(response)]() mutable { pending->finish(std::move(r)); };
      if (MainLoop::instance().is_main_thread()) {
        finish();
      } else {
        MainLoop::instance().post(std::move(finish));
      }
    });
  });
}

// A request body that did not fit the first read: read to its end on a worker thread (a large
// POST must not hold the main thread up), straight into the buffer the handler is given.
struct BodyRead {
  // Points into the contexts() table, whose entries never move or go.
  ContextEntry* entry;
  WebKitURISchemeRequest* request;  // a reference of its own
  GInputStream* stream;             // a reference of its own
  std::vector<std::uint8_t> body;   // the first `filled` bytes are read
  std::size_t filled;
  std::size_t expected;  // the Content-Length, or 0 when not given

  ~BodyRead() {
    g_object_unref(stream);
    g_object_unref(request);
  }
};

// Reads into `body` from `filled` on until the stream ends or `body` is full; false on an error.
bool read_into(GInputStream* stream, std::vector<std::uint8_t>& body, std::size_t& filled,
               GCancellable* cancellable, GError** error) {
  gsize got = 0;
  const gboolean read = g_input_stream_read_all(stream, body.data() + filled, body.size() - filled,
                                                &got, cancellable, error);
  filled += got;
  return read != FALSE;
}

// Runs on a GLib worker thread. Each pass grows the buffer, doubling it or going to Content-Length
// + 1 when that is larger, and reads until the buffer is full or the stream ends. A read that
// stops short of full has seen the end. For example, 65536 bytes filled with 200000 expected grows
// the buffer to 200001 and stops at 200000, then trims it to that.
void read_body_in_thread(GTask* task, gpointer /*source*/, gpointer data,
                         GCancellable* cancellable) {
  auto* read = static_cast<BodyRead*>(data);
  std::vector<std::uint8_t>& body = read->body;
  GError* error = nullptr;
  while (read->filled == body.size()) {
    // One byte past the expected length, so that seeing the end needs no larger buffer.
    body.resize(std::max(body.size() * 2, read->expected + 1));
    if (!read_into(read->stream, body, read->filled, cancellable, &error)) {
      // g_task_return_error takes the error, so it is not freed here.
      g_task_return_error(task, error);
      return;
    }
  }
  body.resize(read->filled);
  // Closing is best effort, and its errors are ignored.
  g_input_stream_close(read->stream, nullptr, nullptr);
  g_task_return_boolean(task, TRUE);
}

void on_body_read(GObject* /*source*/, GAsyncResult* result, gpointer /*data*/) {
  // Back on the main thread. The task data lives until the task is freed after this callback, and
  // freeing it drops the request and stream references.
  auto* read = static_cast<BodyRead*>(g_task_get_task_data(G_TASK(result)));
  GError* error = nullptr;
  g_task_propagate_boolean(G_TASK(result), &error);
  MainLoop::instance().trap([&] {
    if (error) {
      // finish_error does not take the error, which is freed after trap returns.
      webkit_uri_scheme_request_finish_error(read->request, error);
      return;
    }
    dispatch_scheme_request(*read->entry, read->request, std::move(read->body));
  });
  if (error) g_error_free(error);
}

std::size_t content_length_of(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  // No headers, or a missing or non-positive Content-Length, gives 0, meaning unknown.
  if (headers == nullptr) return 0;
  const goffset length = soup_message_headers_get_content_length(headers);
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

// WebKit calls this for every request of a scheme registered on the context; `data` is the
// ContextEntry given at registration.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* entry = static_cast<ContextEntry*>(data);
  release_freed_memory_when_quiet();
  MainLoop::instance().trap([&] {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) {
      // A request without a body stream is dispatched at once with an empty body.
      dispatch_scheme_request(*entry, request, {});
      return;
    }
    // The web view hands the body over in memory: most calls are small enough to take at once,
    // without a hop to another thread. One byte past the expected length shows the end.
    constexpr std::size_t kFirstRead = 4 * 1024;
    constexpr std::size_t kReadAtOnce = 64 * 1024;
    const std::size_t expected = content_length_of(request);
    // Starts with Content-Length + 1 capped at 64 KiB, or 4 KiB when the length is unknown. With
    // 100 bytes expected, the buffer holds 101 and is filled to 100, and that short read proves
    // the end.
    std::vector<std::uint8_t> body(expected > 0 ? std::min(expected + 1, kReadAtOnce) : kFirstRead);
    std::size_t filled = 0;
    GError* error = nullptr;
    bool first_read = read_into(stream, body, filled, nullptr, &error);
    // A buffer filled exactly grows fourfold up to 64 KiB: 4 KiB, then 16 KiB, then 64 KiB. A full
    // 64 KiB buffer means more may follow, and the worker takes over.
    while (first_read && filled == body.size() && body.size() < kReadAtOnce) {
      body.resize(std::min(body.size() * 4, kReadAtOnce));
      first_read = read_into(stream, body, filled, nullptr, &error);
    }
    // The stream failed or ended short of full, so the body is either lost or complete, and the
    // stream is finished with here.
    if (!first_read || filled < body.size()) {
      g_input_stream_close(stream, nullptr, nullptr);
      g_object_unref(stream);
      if (!first_read) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
      }
      body.resize(filled);
      dispatch_scheme_request(*entry, request, std::move(body));
      return;
    }
    // The BodyRead gets a new reference to the request and takes over the stream reference that
    // this function owns. The other path unrefs that reference itself.
    auto* read = new BodyRead{entry,  WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
                              stream, std::move(body),
                              filled, expected};
    // No source object or cancellable. The data deleter frees the BodyRead, with its references,
    // when the task is freed.
    GTask* task = g_task_new(nullptr, nullptr, on_body_read, nullptr);
    g_task_set_task_data(task, read, [](gpointer done) { delete static_cast<BodyRead*>(done); });
    g_task_run_in_thread(task, read_body_in_thread);
    // A running GTask keeps itself alive until on_body_read has run, so the local reference is
    // dropped at once.
    g_object_unref(task);
  });
}

// Keyed by the profile path as text. The first window for a profile creates its context, with
// website data in the folder itself and the cache in its cache subfolder.
ContextEntry& context_for(const std::filesystem::path& profile) {
  auto [it, inserted] = contexts().try_emplace(profile.string());
  ContextEntry& entry = it->second;
  if (inserted) {
    std::string data_dir = profile.string();
    std::string cache_dir = (profile / "cache").string();
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr);
    entry.context = webkit_web_context_new_with_website_data_manager(manager);
    // The context keeps the data manager, so only the local reference is released.
    g_object_unref(manager);
  }
  return entry;
}

// operator[] inserts false for a new scheme, which is then marked before registering, so a context
// registers each scheme once. The entry is the callback data, with no destroy notify. Marking the
// scheme secure and CORS-enabled lets pages served from it count as secure and make cross-origin
// requests.
void ensure_scheme(ContextEntry& entry, const std::string& scheme) {
  if (entry.registered_schemes[scheme]) return;
  entry.registered_schemes[scheme] = true;
  webkit_web_context_register_uri_scheme(entry.context, scheme.c_str(), on_scheme_request, &entry,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(entry.context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

// One toplevel with its web view. The object's address is the user data of every signal it
// connects, and the destructor disconnects them by that address.
class GtkWebViewWindow final : public NativeWindow {
 public:
  GtkWebViewWindow(const WindowSpec& spec, WebViewHooks hooks) : hooks_(std::move(hooks)) {
    ContextEntry& entry = context_for(spec.profile_folder);
    entry_ = &entry;
    // The window's schemes are registered on the shared context before the view exists, so the
    // first load can use them.
    for (const auto& [scheme, handler] : hooks_.schemes) ensure_scheme(entry, scheme);

    content_ = webkit_user_content_manager_new();
    // Each start script runs in the top frame only, at document start, before the page's own
    // scripts.
    for (const std::string& source : hooks_.document_start_scripts) {
      WebKitUserScript* script =
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content_, script);
      webkit_user_script_unref(script);
    }
    // Registered with a reply: a call's answer travels back as the message's own reply instead of
    // a script compiled for each call.
    std::string signal = std::string("script-message-with-reply-received::") + kMessageHandlerName;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_, kMessageHandlerName, nullptr);

    // The view uses the shared context and this window's content manager. The window keeps its own
    // reference to the content manager and releases it in the destructor.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", entry.context,
                                         "user-content-manager", content_, nullptr));
    view_state_.schemes = &hooks_.schemes;
    // From here on the router finds this window's handlers by its view.
    entry.router.views[view_] = &view_state_;
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    if (spec.user_agent) webkit_settings_set_user_agent(settings, spec.user_agent->c_str());
    webkit_settings_set_enable_developer_extras(settings, spec.devtools);

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, spec.title.c_str());
    gtk_window_set_default_size(window_, static_cast<gint>(spec.width),
                                static_cast<gint>(spec.height));
    gtk_window_set_resizable(window_, spec.resizable);
    gtk_window_set_decorated(window_, spec.decorations);
    gtk_window_set_keep_above(window_, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(window_, spec.skip_taskbar);
    gtk_window_set_accept_focus(window_, spec.focus);
    apply_size_limits(spec);
    if (spec.center) {
      gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    } else if (spec.x && spec.y) {
      gtk_window_move(window_, static_cast<gint>(*spec.x), static_cast<gint>(*spec.y));
    }
    if (!spec.icon_rgba.empty()) set_icon(spec);
    if (spec.maximized) gtk_window_maximize(window_);
    if (spec.fullscreen) gtk_window_fullscreen(window_);

    // A menu bar, when the window gets one, goes above the web view.
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // pack_end keeps the view at the bottom, so a menu bar added later with pack_start lands above
    // it.
    gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    gtk_widget_show(box_);
    // The menu bar binds its shortcuts in this group, so they work while this window has the
    // focus.
    accelerators_ = gtk_accel_group_new();
    gtk_window_add_accel_group(window_, accelerators_);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
    // The default GtkSettings is shared across the process, which is why the destructor
    // disconnects this window's handlers from it by address.
    settings_ = gtk_settings_get_default();
    if (settings_) {
      // The starting theme is recorded so on_theme raises only real changes.
      dark_theme_ = is_dark_theme(settings_);
      g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(on_theme), this);
      g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme),
                       this);
    }
    // Drag handlers sit on the view, where drops land. Drags that carry no file list return FALSE
    // and go on to WebKit.
    g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);

    webkit_web_view_load_uri(view_, spec.start_url.c_str());
    gtk_widget_show(GTK_WIDGET(view_));
    if (spec.visible) gtk_widget_show(GTK_WIDGET(window_));
  }

  // The shared settings and any pending idle leave go first, since both point at this object. Next
  // the view leaves the router. The window's signals are disconnected before gtk_widget_destroy,
  // so on_destroy does not emit Destroyed during teardown.
  ~GtkWebViewWindow() override {
    if (settings_) g_signal_handlers_disconnect_by_data(settings_, this);
    if (leave_source_ != 0) g_source_remove(leave_source_);
    if (entry_ && view_) entry_->router.views.erase(view_);
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    drop_popup();
    if (window_) {
      g_signal_handlers_disconnect_by_data(window_, this);
      // Destroying the window also destroys the box, view and menu bar inside it.
      gtk_widget_destroy(GTK_WIDGET(window_));
    }
    if (content_) {
      g_signal_handlers_disconnect_by_data(content_, this);
      // Drops the window's own reference to the content manager it created.
      g_object_unref(content_);
    }
    if (accelerators_) g_object_unref(accelerators_);
  }

  Status show() override {
    // window_ becomes null in on_destroy. From then on every action fails instead of touching a
    // destroyed widget.
    if (!window_) return fail("window destroyed");
    gtk_widget_show(GTK_WIDGET(window_));
    return {};
  }
  Status hide() override {
    if (!window_) return fail("window destroyed");
    gtk_widget_hide(GTK_WIDGET(window_));
    return {};
  }
  Status unminimize() override {
    if (!window_) return fail("window destroyed");
    gtk_window_deiconify(window_);
    return {};
  }
  Status minimize() override {
    if (!window_) return fail("window destroyed");
    gtk_window_iconify(window_);
    return {};
  }
  Status set_focus() override {
    if (!window_) return fail("window destroyed");
    gtk_window_present(window_);
    return {};
  }
  bool is_visible() const override {
    return window_ && gtk_widget_get_visible(GTK_WIDGET(window_));
  }
  bool is_minimized() const override {
    if (!window_) return false;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    // An unrealised window has no GdkWindow, so it reads as not minimized.
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
  }
  Status set_title(const std::string& title) override {
    if (!window_) return fail("window destroyed");
    gtk_window_set_title(window_, title.c_str());
    return {};
  }
  std::string title() const override {
    const char* t = window_ ? gtk_window_get_title(window_) : nullptr;
    return t ? t : "";
  }

  Status load_url(const std::string& url) override {
    if (!view_) return fail("web view destroyed");
    webkit_web_view_load_uri(view_, url.c_str());
    return {};
  }
  std::string url() const override {
    const char* u = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return u ? u : "";
  }
  void evaluate_script(const std::string& script) override {
    if (!view_) return;
    // No cancellable and no callback, so the outcome is not reported.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  void evaluate_script_checked(const std::string& script,
                               const std::function<void(bool)>& done) override {
    if (!view_) {
      done(false);
      return;
    }
    // The callback is copied to the heap, and on_evaluated owns and frees it once the script
    // finishes.
    auto* pending = new std::function<void(bool)>(done);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, on_evaluated, pending);
  }

  // Window state, in physical pixels. A window that is gone, or not yet on screen, reads as
  // zeros and false.
  double scale_factor() const override { return scale(); }
  PhysicalPosition inner_position() const override {
    GdkWindow* gdk = gdk_window();
    if (!gdk) return {};
    gint x = 0;
    gint y = 0;
    // The client area's top-left on the root window, in logical pixels.
    gdk_window_get_origin(gdk, &x, &y);
    return {x * scale(), y * scale()};
  }
  PhysicalPosition outer_position() const override {
    const GdkRectangle frame = frame_extents();
    return {frame.x * scale(), frame.y * scale()};
  }
  PhysicalSize inner_size() const override {
    if (!window_) return {};
    gint width = 0;
    gint height = 0;
    gtk_window_get_size(window_, &width, &height);
    // The client size in logical pixels: at scale 2, 800 by 600 becomes 1600 by 1200.
    return physical_size(width, height);
  }
  PhysicalSize outer_size() const override {
    const GdkRectangle frame = frame_extents();
    return physical_size(frame.width, frame.height);
  }
  bool is_fullscreen() const override { return has_state(GDK_WINDOW_STATE_FULLSCREEN); }
  bool is_maximized() const override { return window_ && gtk_window_is_maximized(window_); }
  bool is_focused() const override { return window_ && gtk_window_is_active(window_); }
  bool is_decorated() const override { return window_ && gtk_window_get_decorated(window_); }
  bool is_resizable() const override { return window_ && gtk_window_get_resizable(window_); }
  // GTK lets the window manager maximise exactly the windows that may be resized, and has no
  // switch for the minimise button.
  bool is_maximizable() const override { return is_resizable(); }
  // Any live window counts as minimizable.
  bool is_minimizable() const override { return window_ != nullptr; }
  bool is_closable() const override { return window_ && gtk_window_get_deletable(window_); }
  bool is_enabled() const override {
    return window_ && gtk_widget_get_sensitive(GTK_WIDGET(window_));
  }
  bool is_always_on_top() const override { return has_state(GDK_WINDOW_STATE_ABOVE); }
  bool is_dark_theme() const override { return settings_ && is_dark_theme(settings_); }
  std::optional<MonitorInfo> current_monitor() const override {
    GdkWindow* gdk = gdk_window();
    if (!gdk) return std::nullopt;
    // GDK picks the monitor that overlaps the window most.
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
    if (!monitor) return std::nullopt;
    return monitor_info(monitor);
  }
  Status maximize() override {
    if (!window_) return fail("window destroyed");
    gtk_window_maximize(window_);
    return {};
  }
  Status unmaximize() override {
    if (!window_) return fail("window destroyed");
    gtk_window_unmaximize(window_);
    return {};
  }

  // Queries.
  Result<PhysicalRect> webview_bounds() const override {
    if (!window_ || !view_) return fail("window destroyed");
    GtkWidget* view = GTK_WIDGET(view_);
    // Relative to the toplevel, whatever stands above the web view (a menu bar).
    gint x = 0, y = 0;
    // If the coordinates cannot be translated, for example before realisation, the origin reads as
    // (0, 0). A 30-pixel menu bar at scale 2 puts the view at y 60.
    if (!gtk_widget_translate_coordinates(view, GTK_WIDGET(window_), 0, 0, &x, &y)) x = y = 0;
    const int factor = scale();
    return PhysicalRect{
        x * factor, y * factor,
        static_cast<std::uint32_t>(std::max(0, gtk_widget_get_allocated_width(view))) *
            static_cast<std::uint32_t>(factor),
        static_cast<std::uint32_t>(std::max(0, gtk_widget_get_allocated_height(view))) *
            static_cast<std::uint32_t>(factor)};
  }

  Status set_menu_bar(const std::optional<MenuSnapshot>& menu, const MenuChosen& chosen) override {
    if (!window_) return fail("window destroyed");
    // The old bar is destroyed first, so passing no menu just removes it.
    if (menu_bar_) gtk_widget_destroy(menu_bar_);
    menu_bar_ = nullptr;
    if (!menu) return {};
    GtkWidget* bar = gtk_menu_bar_new();
    // The callback is copied into a shared_ptr that the menu items can keep after this call
    // returns.
    fill_menu_shell(GTK_MENU_SHELL(bar), menu->entries, std::make_shared<MenuChosen>(chosen),
                    accelerators_);
    // A menu bar asks for the width of all its entries: in a scrolled window without scroll bars,
    // one wider than the window is cut off at its edge instead of widening the window (past what
    // X can show, for a menu of thousands of entries).
    menu_bar_ = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(menu_bar_), GTK_POLICY_EXTERNAL,
                                   GTK_POLICY_NEVER);
    // The natural height is passed up so the bar keeps its full height, since it never scrolls
    // vertically.
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(menu_bar_), TRUE);
    gtk_container_add(GTK_CONTAINER(menu_bar_), bar);
    // pack_start puts the bar above the view, which was packed at the end.
    gtk_box_pack_start(GTK_BOX(box_), menu_bar_, FALSE, FALSE, 0);
    gtk_widget_show_all(menu_bar_);
    return {};
  }

  Status popup_menu(const MenuSnapshot& menu, std::optional<MenuPoint> at,
                    const MenuChosen& chosen) override {
    if (!window_) return fail("window destroyed");
    // Only one pop-up is kept, so any earlier one is destroyed first.
    drop_popup();
    // ref_sink takes ownership of the floating menu, and drop_popup later destroys it and releases
    // the reference.
    popup_ = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
    // Pop-ups bind no shortcuts, so their shortcuts are only shown.
    fill_menu_shell(GTK_MENU_SHELL(popup_), menu.entries, std::make_shared<MenuChosen>(chosen),
                    nullptr);
    // Attaching to the view places the menu on this window's screen and ties it to this window.
    gtk_menu_attach_to_widget(GTK_MENU(popup_), GTK_WIDGET(view_), nullptr);
    gtk_widget_show_all(popup_);
    // The window is raised and focused before the menu takes its grab.
    gtk_window_present(window_);
    GdkEvent* trigger = make_trigger_event();
    GdkWindow* area = gtk_widget_get_window(GTK_WIDGET(window_));
    if (at && area) {
      // GTK places in logical pixels.
      int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_)));
      // A point of (300, 151) at scale 2 becomes the logical point (150, 75), since integer
      // division drops the half pixel. The 1 by 1 rectangle anchors the menu's top-left corner
      // there.
      GdkRectangle point{at->x / scale, at->y / scale, 1, 1};
      gtk_menu_popup_at_rect(GTK_MENU(popup_), area, &point, GDK_GRAVITY_NORTH_WEST,
                             GDK_GRAVITY_NORTH_WEST, trigger);
    } else {
      gtk_menu_popup_at_pointer(GTK_MENU(popup_), trigger);
    }
    // The trigger event is needed only for the pop-up call.
    gdk_event_free(trigger);
    return {};
  }

  Status perform_menu_action(MenuAction action) override {
    if (!window_) return fail("window destroyed");
    switch (action) {
      case MenuAction::Minimize:
        gtk_window_iconify(window_);
        return {};
      case MenuAction::Maximize:
        gtk_window_maximize(window_);
        return {};
      case MenuAction::Hide:
        gtk_widget_hide(GTK_WIDGET(window_));
        return {};
      case MenuAction::Close:
        // The same delete-event the window manager's close button sends.
        gtk_window_close(window_);
        return {};
      // Every other action is an editing command for the focused control.
      default:
        edit_focused(action);
        return {};
    }
  }

  Status show_about(const std::string& title, const std::string& text) override {
    if (!window_) return fail("window destroyed");
    // The text goes through "%s", so any '%' in it is shown as written.
    GtkWidget* dialog =
        gtk_message_dialog_new(window_, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // Any response, including closing the dialog, destroys it.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
    return {};
  }

 private:
  // Helpers of the window state queries.
  GdkWindow* gdk_window() const {
    return window_ ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr;
  }
  bool has_state(GdkWindowState state) const {
    GdkWindow* gdk = gdk_window();
    return gdk && (gdk_window_get_state(gdk) & state) != 0;
  }
  // The whole window with the window manager's frame, on the root window.
  GdkRectangle frame_extents() const {
    GdkRectangle frame{};
    if (GdkWindow* gdk = gdk_window()) gdk_window_get_frame_extents(gdk, &frame);
    return frame;
  }
  PhysicalSize physical_size(gint width, gint height) const {
    return {static_cast<std::uint32_t>(std::max(width, 0) * scale()),
            static_cast<std::uint32_t>(std::max(height, 0) * scale())};
  }

  // An editing command for the control that has the keyboard focus: the web view's own, or a text
  // field's.
  void edit_focused(MenuAction action) {
    GtkWidget* focus = gtk_window_get_focus(window_);
    // With nothing focused, or with a web view focused, the command goes to WebKit. When nothing
    // is focused, this window's view is used.
    if (!focus || WEBKIT_IS_WEB_VIEW(focus)) {
      const char* command = nullptr;
      switch (action) {
        case MenuAction::Copy:
          command = WEBKIT_EDITING_COMMAND_COPY;
          break;
        case MenuAction::Cut:
          command = WEBKIT_EDITING_COMMAND_CUT;
          break;
        case MenuAction::Paste:
          command = WEBKIT_EDITING_COMMAND_PASTE;
          break;
        case MenuAction::SelectAll:
          command = WEBKIT_EDITING_COMMAND_SELECT_ALL;
          break;
        case MenuAction::Undo:
          command = WEBKIT_EDITING_COMMAND_UNDO;
          break;
        case MenuAction::Redo:
          command = WEBKIT_EDITING_COMMAND_REDO;
          break;
        // Actions without a WebKit editing command are ignored.
        default:
          return;
      }
      WebKitWebView* target = focus ? WEBKIT_WEB_VIEW(focus) : view_;
      if (target) webkit_web_view_execute_editing_command(target, command);
      return;
    }
    // Any other focused widget gets the command only if it is editable, and then only for copy,
    // cut, paste and select all. Undo and redo do nothing there.
    if (!GTK_IS_EDITABLE(focus)) return;
    GtkEditable* editable = GTK_EDITABLE(focus);
    if (action == MenuAction::Copy) gtk_editable_copy_clipboard(editable);
    if (action == MenuAction::Cut) gtk_editable_cut_clipboard(editable);
    if (action == MenuAction::Paste) gtk_editable_paste_clipboard(editable);
    // An end of -1 selects to the end of the text.
    if (action == MenuAction::SelectAll) gtk_editable_select_region(editable, 0, -1);
  }

  void drop_popup() {
    if (!popup_) return;
    gtk_widget_destroy(popup_);
    g_object_unref(popup_);
    popup_ = nullptr;
  }

  void apply_size_limits(const WindowSpec& spec) {
    GdkGeometry geometry{};
    int mask = 0;
    // A missing side of a given limit counts as 0 for the minimum and as G_MAXSHORT for the
    // maximum: max_width 800 alone gives 800 by 32767. Hints are set only when some limit is
    // given.
    if (spec.min_width || spec.min_height) {
      geometry.min_width = static_cast<gint>(spec.min_width.value_or(0));
      geometry.min_height = static_cast<gint>(spec.min_height.value_or(0));
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (spec.max_width || spec.max_height) {
      geometry.max_width = static_cast<gint>(spec.max_width.value_or(G_MAXSHORT));
      geometry.max_height = static_cast<gint>(spec.max_height.value_or(G_MAXSHORT));
      mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask) {
      gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
    }
  }

  void set_icon(const WindowSpec& spec) {
    // Rows are width × 4 bytes of 8-bit RGBA with alpha and no padding, so icon_rgba must hold
    // width × height × 4 bytes.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
        spec.icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(spec.icon_width),
        static_cast<int>(spec.icon_height), static_cast<int>(spec.icon_width * 4), nullptr,
        nullptr);
    // The pixbuf borrows the spec's bytes; the window keeps its own copy.
    GdkPixbuf* copy = gdk_pixbuf_copy(pixbuf);
    // The window keeps a reference of its own, so both local references are dropped.
    gtk_window_set_icon(window_, copy);
    g_object_unref(copy);
    g_object_unref(pixbuf);
  }

  // Tells the hooks that the page's document is gone, on a new commit or when the web process
  // ends.
  void document_ended() {
    MainLoop::instance().trap([&] {
      if (hooks_.on_document_ended) hooks_.on_document_ended();
    });
  }

  // When `prevent` is given, a CloseRequested handler can stop the close by setting it.
  void emit(WindowEventKind kind, bool* prevent = nullptr) {
    WindowEvent event{kind};
    event.prevent_close = prevent;
    emit(event);
  }
  void emit(const WindowEvent& event) {
    if (hooks_.on_window_event) hooks_.on_window_event(event);
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    bool prevent = false;
    MainLoop::instance().trap([&] {
      static_cast<GtkWebViewWindow*>(self)->emit(WindowEventKind::CloseRequested, &prevent);
    });
    // Keep the GTK widget alive either way: the framework destroys the window itself when the
    // close is not prevented, so its bookkeeping stays in one place.
    return TRUE;
  }
  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    // By the time destroy runs the widgets are going, so the pointers are cleared first and every
    // later call sees a destroyed window.
    self->window_ = nullptr;
    self->view_ = nullptr;
    self->menu_bar_ = nullptr;  // went with the window
    MainLoop::instance().trap([&] { self->emit(WindowEventKind::Destroyed); });
  }
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
    MainLoop::instance().trap(
        [&] { static_cast<GtkWebViewWindow*>(self)->emit(WindowEventKind::Focused); });
    // FALSE lets GTK's own focus handling run as well.
    return FALSE;
  }
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
    MainLoop::instance().trap(
        [&] { static_cast<GtkWebViewWindow*>(self)->emit(WindowEventKind::Unfocused); });
    return FALSE;
  }
  static void on_evaluated(GObject* view, GAsyncResult* result, gpointer data) {
    // Takes the heap callback back, so it is freed on every path.
    std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) g_object_unref(value);
    // Only whether the script ran is reported, and its value is discarded.
    const bool ran = error == nullptr;
    if (error) g_error_free(error);
    MainLoop::instance().trap([&] { (*done)(ran); });
  }

  // Gives 1 once the window is gone, so derived values are left unscaled instead of becoming zero.
  int scale() const { return window_ ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1; }

  // Configure events carry both moves and resizes; each change is raised once, in physical pixels.
  static gboolean on_configure(GtkWidget*, GdkEvent* event, gpointer data) {
    // Both events are built from the same configure data. Each is raised only when its pair
    // differs from the last one raised, so the first configure raises both and a pure move raises
    // Moved alone. A move from (10, 10) to (20, 10) at scale 2 raises Moved at (40, 20) only.
    auto* self = static_cast<GtkWebViewWindow*>(data);
    const GdkEventConfigure& configure = event->configure;
    const int factor = self->scale();
    WindowEvent moved{WindowEventKind::Moved};
    moved.x = configure.x * factor;
    moved.y = configure.y * factor;
    WindowEvent resized{WindowEventKind::Resized};
    resized.width = static_cast<std::uint32_t>(std::max(configure.width, 0) * factor);
    resized.height = static_cast<std::uint32_t>(std::max(configure.height, 0) * factor);
    MainLoop::instance().trap([&] {
      if (!self->position_ || *self->position_ != std::pair{moved.x, moved.y}) {
        self->position_ = std::pair{moved.x, moved.y};
        self->emit(moved);
      }
      if (!self->size_ || *self->size_ != std::pair{resized.width, resized.height}) {
        self->size_ = std::pair{resized.width, resized.height};
        self->emit(resized);
      }
    });
    return FALSE;
  }
  static void on_scale_factor(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    // A scale change after destruction is ignored.
    if (!self->window_) return;
    const int factor = self->scale();
    WindowEvent changed{WindowEventKind::ScaleFactorChanged};
    changed.scale_factor = factor;
    int width = 0;
    int height = 0;
    gtk_window_get_size(self->window_, &width, &height);
    // The new factor comes with the size it gives: 800 by 600 at scale 2 becomes 1600 by 1200.
    changed.width = static_cast<std::uint32_t>(width * factor);
    changed.height = static_cast<std::uint32_t>(height * factor);
    MainLoop::instance().trap([&] { self->emit(changed); });
  }
  static bool is_dark_theme(GtkSettings* settings) {
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    const std::string theme = name ? name : "";
    g_free(name);
    // Dark when the application prefers dark or the theme name ends in "-dark" or ":dark", as with
    // Adwaita-dark.
    return prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark");
  }
  static void on_theme(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    const bool dark = is_dark_theme(self->settings_);
    // Both watched settings call this, and ThemeChanged is raised only when the result flips.
    if (dark == self->dark_theme_) return;
    self->dark_theme_ = dark;
    WindowEvent changed{WindowEventKind::ThemeChanged};
    changed.dark_theme = dark;
    MainLoop::instance().trap([&] { self->emit(changed); });
  }

  // File drags over the web view: a drag that offers text/uri-list is the window's, not the
  // page's. Its paths arrive with the data asked for on entry; GTK sends "drag-leave" right before
  // "drag-drop", so a leave counts only when no drop follows at once.
  static bool offers_files(GdkDragContext* context) {
    GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
      if (GDK_POINTER_TO_ATOM(target->data) == uri_list) return true;
    }
    return false;
  }
  void cancel_pending_leave() {
    if (leave_source_ == 0) return;
    g_source_remove(leave_source_);
    leave_source_ = 0;
  }
  WindowEvent drag_event(WindowEventKind kind, gint x, gint y) const {
    WindowEvent event{kind};
    event.x = x * scale();
    event.y = y * scale();
    return event;
  }
  static gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 guint time, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    // Drags without a file list are left to WebKit.
    if (!offers_files(context)) return FALSE;
    self->cancel_pending_leave();
    // COPY is accepted at every motion, so the drop is allowed.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    // The first motion starts the drag and asks for its paths. DragEntered waits for them in
    // on_drag_data_received, and DragOver is raised only after that.
    if (!self->drag_active_) {
      self->drag_active_ = true;
      self->drag_entered_ = false;
      self->drag_x_ = x;
      self->drag_y_ = y;
      gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
      return TRUE;
    }
    if (self->drag_entered_) {
      MainLoop::instance().trap(
          [&] { self->emit(self->drag_event(WindowEventKind::DragOver, x, y)); });
    }
    return TRUE;
  }
  static void on_drag_leave(GtkWidget*, GdkDragContext* context, guint, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    if (!self->drag_active_ || !offers_files(context)) return;
    self->cancel_pending_leave();
    // The leave is deferred to an idle source. A drag-drop that follows at once cancels it;
    // otherwise on_drag_left ends the drag.
    self->leave_source_ = g_idle_add(on_drag_left, self);
  }
  static gboolean on_drag_left(gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    // The source removes itself by returning G_SOURCE_REMOVE, so its id is only cleared.
    self->leave_source_ = 0;
    const bool entered = self->drag_entered_;
    self->drag_active_ = false;
    self->drag_entered_ = false;
    // DragLeft is raised only after a DragEntered.
    if (entered) {
      MainLoop::instance().trap([&] { self->emit(WindowEvent{WindowEventKind::DragLeft}); });
    }
    return G_SOURCE_REMOVE;
  }
  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                               guint time, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    if (!offers_files(context)) return FALSE;
    self->cancel_pending_leave();
    // The drop is finished when its data arrives; returning TRUE claims it from WebKit.
    self->drop_pending_ = true;
    self->drag_x_ = x;
    self->drag_y_ = y;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
  }
  static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                    GtkSelectionData* selection, guint, guint time, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    // Data for drags this window did not take goes on to WebKit.
    if (!self->drag_active_ && !self->drop_pending_) return;
    // Keeps WebKit's own handler from also receiving the files.
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> paths;
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
      for (gchar** uri = uris; *uri; ++uri) {
        // URIs that are not local files are skipped.
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
          paths.emplace_back(path);
          g_free(path);
        }
      }
      g_strfreev(uris);
    }
    MainLoop::instance().trap([&] {
      // A drop whose paths arrive before any DragEntered raises DragEntered first, so on this path
      // DragDropped follows it.
      if (!self->drag_entered_) {
        self->drag_entered_ = true;
        WindowEvent entered =
            self->drag_event(WindowEventKind::DragEntered, self->drag_x_, self->drag_y_);
        entered.paths = paths;
        self->emit(entered);
      }
      if (self->drop_pending_) {
        self->drop_pending_ = false;
        self->drag_active_ = false;
        self->drag_entered_ = false;
        WindowEvent dropped =
            self->drag_event(WindowEventKind::DragDropped, self->drag_x_, self->drag_y_);
        dropped.paths = std::move(paths);
        // Reports the drop as done, without deleting the source data, before the event is raised.
        gtk_drag_finish(context, TRUE, FALSE, time);
        self->emit(dropped);
      }
    });
  }
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    ViewState& state = self->view_state_;
    switch (event) {
      // From now until the commit, the document that sends a call is unknown.
      case WEBKIT_LOAD_STARTED:
        state.navigating = true;
        break;
      case WEBKIT_LOAD_COMMITTED: {
        // At commit the view's URI names the new document, and calls are attributed to it from
        // then on. The old document has ended.
        const char* uri = webkit_web_view_get_uri(view);
        state.committed_url = uri ? uri : "";
        state.navigating = false;
        self->document_ended();
        break;
      }
      case WEBKIT_LOAD_FINISHED:
        // A load that failed before its commit leaves the old document in place.
        state.navigating = false;
        break;
      default:
        break;
    }
  }
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    // Calls get no page URL until the next commit.
    self->view_state_.navigating = true;
    self->document_ended();
    // A process ended on purpose through the API is not reloaded.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    // A crashed or killed page would otherwise leave a dead window for good; one that dies at
    // every load is given up instead of being restarted for ever.
    if (!self->crash_reloads_.allow_reload(CrashReloads::Clock::now())) {
      std::fprintf(stderr,
                   "Tarnwell: a page's web process ended %zu times within %lld s; the page is "
                   "not reloaded again\n",
                   CrashReloads::kLimit + 1, static_cast<long long>(CrashReloads::kWindow.count()));
      return;
    }
    // Reloading starts a new web process for the page.
    webkit_web_view_reload(view);
  }
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkWebViewWindow*>(data);
    release_freed_memory_when_quiet();
    MainLoop::instance().trap([&] {
      // Messages that arrive with no handler, or after the view is gone, are dropped.
      if (!self->hooks_.on_message || !self->view_) return;
      if (!jsc_value_is_string(value)) return;  // calls are text; anything else is not one
      PageMessage message;
      char* text = jsc_value_to_string(value);
      message.body = text ? text : "";
      g_free(text);
      message.page_url = self->view_state_.document_url();
      // The reply keeps the message's reply object and its JS context until it is answered or
      // released.
      message.reply = message_reply(reply, jsc_value_get_context(value));
      self->hooks_.on_message(std::move(message));
    });
    // TRUE tells WebKit that this handler answers the message, possibly later.
    return TRUE;
  }

  // The reply of one message as a MessageReply. Its last copy may go on any thread; the WebKit
  // objects are released on the main thread.
  static MessageReply message_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    // Holds the references that the deleter releases; `used` makes every answer after the first do
    // nothing.
    struct Held {
      WebKitScriptMessageReply* reply;
      JSCContext* context;
      bool used = false;
    };
    auto release = [](Held* held) {
      auto free_now = [held] {
        webkit_script_message_reply_unref(held->reply);
        g_object_unref(held->context);
        delete held;
      };
      // Off the main thread the release is posted, and if posting fails it runs where it is.
      if (MainLoop::instance().is_main_thread() || !MainLoop::instance().post(free_now)) {
        free_now();
      }
    };
    std::shared_ptr<Held> held(
        new Held{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))},
        release);
    // All copies of the returned function share one Held, so only the first call answers the page.
    return [held](std::string text) {
      if (held->used) return;
      held->used = true;
      // The text is handed over as bytes that the GBytes owns, without another copy here.
      GBytes* bytes = bytes_taking(std::move(text));
      JSCValue* value = jsc_value_new_string_from_bytes(held->context, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(held->reply, value);
      g_object_unref(value);
    };
  }

  WebViewHooks hooks_;
  ViewState view_state_;
  // The last position and size raised, so configure events repeat neither.
  std::optional<std::pair<std::int32_t, std::int32_t>> position_;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size_;
  GtkSettings* settings_ = nullptr;
  bool dark_theme_ = false;
  // The file drag under way: entered once its paths arrived; a drop waits for them too.
  bool drag_active_ = false;
  bool drag_entered_ = false;
  bool drop_pending_ = false;
  gint drag_x_ = 0;
  gint drag_y_ = 0;
  // The pending idle leave, or 0 when there is none.
  guint leave_source_ = 0;
  // Records the web process's ends for the reload limit.
  CrashReloads crash_reloads_;
  // The shared context this view is registered in.
  ContextEntry* entry_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWindow* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  GtkWidget* menu_bar_ = nullptr;  // the scrolled window holding the menu bar
  // Kept with a reference of its own until the next pop-up or the window's destruction.
  GtkWidget* popup_ = nullptr;
  GtkAccelGroup* accelerators_ = nullptr;
};

}  // namespace

Result<std::unique_ptr<NativeWindow>> create_gtk_window(const WindowSpec& spec,
                                                        WebViewHooks hooks) {
  // The profile folder is created first, since WebKit keeps the context's data and cache there. On
  // failure an error is returned and no window is made.
  std::error_code ec;
  std::filesystem::create_directories(spec.profile_folder, ec);
  if (ec) return fail("cannot create the web view's profile folder: " + ec.message());
  return std::unique_ptr<NativeWindow>(new GtkWebViewWindow(spec, std::move(hooks)));
}

}  // namespace tarnwell::platform::gtk
