// Round trips of a trivial command through the page bridge in a real WebKitGTK web view. The page
// (roundtrip_page.html) calls "plugin:bench|noop" in runs; this program stamps each call's arrival
// on the native side (the page's clock is rounded to 1 ms) and, when the page asks for
// "plugin:bench|stats", prints the run's calls per second and latency percentiles.
//
// In a sequential run the gap between two arrivals is one whole round trip (reply into the page,
// the page's next call back out). In a concurrent run the page sends batches of calls at once; the
// gap between the first arrivals of two batches is the time one batch took. The "raw" run is the
// web view's own floor: a bare message out and a bare script back, with no bridge in between.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "framework/bridge/http_text.h"
#include "framework/bridge/page_bridge.h"
#include "framework/bridge/post_route.h"
#include "framework/bridge/webview_link.h"
#include "framework/core/text.h"
#include "framework/platform/platform.h"
#include "tests/support/key_check_admission.h"

using namespace tarnwell;
using Clock = std::chrono::steady_clock;

namespace {

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

nlohmann::json run_stats(const std::vector<Clock::time_point>& arrivals, std::size_t batch) {
  std::vector<double> gaps;
  const std::size_t step = std::max<std::size_t>(batch, 1);
  for (std::size_t i = step; i < arrivals.size(); i += step) {
    gaps.push_back(
        std::chrono::duration<double, std::micro>(arrivals[i] - arrivals[i - step]).count());
  }
  double seconds = 0;
  if (arrivals.size() > 1) {
    seconds = std::chrono::duration<double>(arrivals.back() - arrivals.front()).count();
  }
  return {
      {"calls", arrivals.size()},
      {"calls_per_second", seconds > 0 ? static_cast<double>(arrivals.size() - 1) / seconds : 0},
      {"p50_us", percentile(gaps, 0.50)},
      {"p99_us", percentile(gaps, 0.99)}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bridge_roundtrip_bench URL\n");
    return 2;
  }
  std::unique_ptr<platform::Platform> host = platform::create_host_platform();
  if (Status started = host->init(); !started) {
    std::fprintf(stderr, "init: %s\n", started.error().message.c_str());
    return 1;
  }
  auto key = bridge::CallKey::generate(*host);
  if (!key) return 1;
  bridge::PageBridge page_bridge(*host, *key);
  platform::Platform& loop = *host;
  std::vector<Clock::time_point> arrivals;
  arrivals.reserve(100000);

  page_bridge.set_admission(bridge::testing::key_check_admission(*key, [&](Invoke call) {
    if (call.command == "noop") {
      arrivals.push_back(Clock::now());
      call.respond(InvokeReply::success(nlohmann::json(nullptr)));
    } else if (call.command == "stats") {
      const auto& args = std::get<nlohmann::json>(call.body);
      nlohmann::json stats = run_stats(arrivals, args.value("batch", std::size_t{1}));
      stats["run"] = args.value("run", "");
      std::cout << stats.dump() << std::endl;
      arrivals.clear();
      call.respond(InvokeReply::success(stats));
    } else if (call.command == "use_message_route") {
      call.respond(InvokeReply::success(nlohmann::json(nullptr)));
    } else if (call.command == "quit") {
      call.respond(InvokeReply::success(nlohmann::json(nullptr)));
      loop.quit_loop(0);
    } else {
      call.respond(InvokeReply::failure("Command " + call.command + " not found"));
    }
  }));

  platform::WebViewHooks hooks;
  std::shared_ptr<bridge::WebViewLink> link = page_bridge.attach("main", "main", hooks);
  // A broken reply to this one command moves the page to the message route.
  platform::SchemeHandler endpoint = hooks.schemes["ipc"];
  hooks.schemes["ipc"] = [endpoint](platform::SchemeRequest request,
                                    platform::SchemeResponder respond) {
    if (request.method == "POST" &&
        percent_decode(bridge::url_path(request.url)) == "/plugin:bench|use_message_route") {
      platform::SchemeResponse broken;
      broken.headers = {{"Content-Type", "application/json"}, {"Bridge-Reply-Status", "ok"}};
      broken.body = {'{'};
      respond(bridge::with_cors_headers(std::move(broken)));
      return;
    }
    endpoint(std::move(request), std::move(respond));
  };

  // The floor under the message route: a bare text message and a bare script back, without the
  // bridge in between.
  platform::MessageHandler messages = hooks.on_message;
  hooks.on_message = [messages, link, &arrivals](platform::PageMessage message) {
    if (message.body == "raw") {
      arrivals.push_back(Clock::now());
      link->evaluate("window.__rawReply()");
      return;
    }
    messages(std::move(message));
  };

  platform::WindowSpec spec;
  spec.label = "main";
  spec.title = "Bridge bench";
  spec.start_url = argv[1];
  const char* home = std::getenv("HOME");
  spec.profile_folder = std::filesystem::path(home ? home : "/tmp") / "bridge-bench-profile";
  auto window = host->create_window(spec, std::move(hooks));
  if (!window) {
    std::fprintf(stderr, "window: %s\n", window.error().message.c_str());
    return 1;
  }
  link->bind(window->get());
  const int code = host->run_loop();
  link->release();
  return code;
}
