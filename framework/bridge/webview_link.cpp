#include "framework/bridge/webview_link.h"

#include "framework/platform/platform.h"

namespace tarnwell::bridge {
namespace {

std::uint64_t next_document_number() {
  static std::atomic<std::uint64_t> counter{1};
  return counter.fetch_add(1);
}

}  // namespace

WebViewLink::WebViewLink(platform::Platform& platform, std::string window_label,
                         std::string webview_label, NativeWindowLookup lookup)
    : platform_(platform),
      window_label_(std::move(window_label)),
      webview_label_(std::move(webview_label)),
      lookup_(std::move(lookup)),
      document_(next_document_number()) {}

platform::NativeWindow* WebViewLink::window() const {
  if (released_.load()) return nullptr;
  if (window_ != nullptr) return window_;
  return lookup_ ? lookup_() : nullptr;
}

bool WebViewLink::alive() const {
  if (released_.load()) return false;
  return lookup_ ? window() != nullptr : true;
}

void WebViewLink::bind(platform::NativeWindow* window) { window_ = window; }

void WebViewLink::release() {
  released_.store(true);
  window_ = nullptr;
  end_document();
}

void WebViewLink::end_document() {
  const std::uint64_t ended = document_.exchange(next_document_number());
  if (on_document_end_) on_document_end_(ended);
}

void WebViewLink::set_document_end_handler(std::function<void(std::uint64_t)> on_document_end) {
  on_document_end_ = std::move(on_document_end);
}

void WebViewLink::run_on_main_thread(std::function<void()> task) {
  if (platform_.is_main_thread()) {
    task();
    return;
  }
  platform_.post_to_main_thread(std::move(task));
}

void WebViewLink::evaluate(std::string script) {
  if (platform_.is_main_thread()) {
    evaluate_now(script);
    return;
  }
  platform_.post_to_main_thread(
      [self = shared_from_this(), script = std::move(script)] { self->evaluate_now(script); });
}

void WebViewLink::evaluate_checked(std::string script, const std::function<void(bool)>& done) {
  auto run = [self = shared_from_this(), script = std::move(script), done] {
    platform::NativeWindow* native = self->window();
    if (native == nullptr) {
      done(false);
      return;
    }
    native->evaluate_script_checked(script, done);
  };
  if (platform_.is_main_thread()) {
    run();
    return;
  }
  if (!platform_.post_to_main_thread(run)) done(false);
}

void WebViewLink::evaluate_now(const std::string& script) {
  if (platform::NativeWindow* native = window()) {
    native->evaluate_script(script);
  }
}

}  // namespace tarnwell::bridge
