// The bridge's hold on one web view: its labels, whether it still exists, script evaluation in its
// current document, and the answers to its messages, in the order they were sent. The app core
// creates the web view with the hooks that the bridge filled in, then binds the native window here;
// it releases the link when the web view goes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/platform.h"

namespace tarnwell::bridge {

// Finds the native window of a web view on the main thread; null once it is gone.
using NativeWindowLookup = std::function<platform::NativeWindow*()>;

class WebViewLink : public std::enable_shared_from_this<WebViewLink> {
 public:
  WebViewLink(platform::Platform& platform, std::string window_label, std::string webview_label,
              NativeWindowLookup lookup = {});

  const std::string& window_label() const { return window_label_; }
  const std::string& webview_label() const { return webview_label_; }

  // Main thread. `window` must outlive the link or be released first. (A link made with a lookup
  // finds its window itself.)
  void bind(platform::NativeWindow* window);
  // Main thread. From here on calls of this web view are refused and scripts are dropped.
  void release();

  // The current main-frame document, as a process-wide unique number. Any thread.
  std::uint64_t document() const { return document_.load(); }
  // Main thread: the document has gone (another one committed, or the web process died). Gives
  // the link a new document number and tells `on_document_end` the old one.
  void end_document();
  void set_document_end_handler(std::function<void(std::uint64_t)> on_document_end);
  // Main thread: false once released, or once the lookup no longer finds the window.
  bool alive() const;

  // Any thread: runs `task` on the main thread, at once when called there.
  void run_on_main_thread(std::function<void()> task);
  // Any thread: evaluates `script` in the web view's current document on the main thread, at once
  // when called there. Dropped when the web view is gone or not yet bound.
  void evaluate(std::string script);
  // Any thread: the same, then `done` on the main thread with whether the web view ran the script
  // to its end (false when it is gone, not yet bound, refused the script or the script threw).
  void evaluate_checked(std::string script, const std::function<void(bool)>& done);

  // Main thread: sends `text`, a message's answer ("<id> <JSON text>"), through the message's own
  // `answer`, for a message that arrived in document `arrived_in`. The first answer of a turn of
  // the main loop goes at once; small ones that follow it in the same turn wait for the turn's end
  // and then travel together, in order, as one script that delivers each as its answer would
  // (their own answers go back empty). A burst of calls so costs the web view one script instead
  // of an answer each. Scripts evaluated meanwhile go after the answers that wait; an answer whose
  // document has ended goes on its own, to the document it came from.
  void send_answer(platform::MessageReply answer, std::string text, std::uint64_t arrived_in);

 private:
  struct WaitingAnswer {
    platform::MessageReply answer;
    std::string text;
  };

  void evaluate_now(const std::string& script);
  void end_turn();
  void send_waiting_answers();

  platform::Platform& platform_;
  const std::string window_label_;
  const std::string webview_label_;
  platform::NativeWindow* window() const;

  NativeWindowLookup lookup_;
  platform::NativeWindow* window_ = nullptr;  // main thread only
  std::atomic<bool> released_{false};
  std::atomic<std::uint64_t> document_;
  std::function<void(std::uint64_t)> on_document_end_;  // main thread only
  // Main thread only: whether this turn of the loop has answered a message, and the answers of
  // document `waiting_document_` that wait for the turn's end, with the size of their texts.
  bool answered_this_turn_ = false;
  std::uint64_t waiting_document_ = 0;
  std::vector<WaitingAnswer> waiting_answers_;
  std::size_t waiting_size_ = 0;
};

}  // namespace tarnwell::bridge
