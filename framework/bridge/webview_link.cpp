#include "framework/bridge/webview_link.h"

#include <utility>

#include "framework/bridge/reply_scripts.h"

namespace tarnwell::bridge {
namespace {

// Larger answers go on their own: the page parses an answer's text, while a script holding it is
// compiled.
constexpr std::size_t kLargestTravellingAnswer = kInlineJsonLimit;
// The answers that wait go as a script once they come to this much text, so that a burst of any
// size is delivered in scripts of a bounded size.
constexpr std::size_t kLargestAnswersScript = 256 * 1024;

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
  send_waiting_answers();  // each through its own answer now, to the document that has ended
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
    self->send_waiting_answers();
    native->evaluate_script_checked(script, done);
  };
  if (platform_.is_main_thread()) {
    run();
    return;
  }
  if (!platform_.post_to_main_thread(run)) done(false);
}

void WebViewLink::evaluate_now(const std::string& script) {
  send_waiting_answers();
  if (platform::NativeWindow* native = window()) {
    native->evaluate_script(script);
  }
}

void WebViewLink::send_answer(platform::MessageReply answer, std::string text,
                              std::uint64_t arrived_in) {
  if (!answered_this_turn_) {
    // The turn ends when the loop comes back to the task posted now, after what it has queued.
    answered_this_turn_ = platform_.post_to_main_thread([weak = weak_from_this()] {
      if (std::shared_ptr<WebViewLink> self = weak.lock()) self->end_turn();
    });
    answer(std::move(text));
    return;
  }
  const bool travels = text.size() <= kLargestTravellingAnswer && arrived_in == document() &&
                       (waiting_answers_.empty() || arrived_in == waiting_document_);
  if (!travels) {
    send_waiting_answers();
    answer(std::move(text));
    return;
  }
  waiting_document_ = arrived_in;
  waiting_size_ += text.size();
  waiting_answers_.push_back({std::move(answer), std::move(text)});
  if (waiting_size_ >= kLargestAnswersScript) send_waiting_answers();
}

void WebViewLink::end_turn() {
  answered_this_turn_ = false;
  send_waiting_answers();
}

void WebViewLink::send_waiting_answers() {
  if (waiting_answers_.empty()) return;
  std::vector<WaitingAnswer> waiting = std::exchange(waiting_answers_, {});
  waiting_size_ = 0;
  platform::NativeWindow* native = window();
  if (waiting.size() == 1 || native == nullptr || waiting_document_ != document()) {
    for (WaitingAnswer& each : waiting) each.answer(std::move(each.text));
    return;
  }
  std::vector<std::string> texts;
  texts.reserve(waiting.size());
  for (WaitingAnswer& each : waiting) texts.push_back(std::move(each.text));
  // The answers themselves are released unused: each message is answered empty, which the page's
  // channel passes over.
  native->evaluate_script(message_answers_script(texts));
}

}  // namespace tarnwell::bridge
