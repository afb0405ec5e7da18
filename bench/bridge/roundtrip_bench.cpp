// The page bridge's routes beside their web-view floors, in one process and one run, interleaved in
// chunks. Two web views load roundtrip_page.html: one keeps the POST route, the other is moved to
// the message route. For each round and figure this program asks each page in turn to run a chunk
// of calls on one route (the bridge, or a floor that goes past it) and stamps every call's arrival
// on the native side; the page's clock is too coarse for single round trips.
//
// In a sequential chunk the gap between two arrivals is one whole round trip. In a chunk of
// batches the page sends each batch at once and waits for all of it; the gap between the first
// arrivals of two batches is the time one batch took.
//
// Each chunk also gives the CPU time per call of this process's main thread and of the web
// processes' main threads, and the time the main thread spent inside the calls' handlers: where a
// route's time goes, measured beside its floor's.
//
// Output: one line "BENCH <json>" per chunk, then "BENCH {"end":true}"; run_bench.py reads them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "framework/bridge/http_text.h"
#include "framework/bridge/page_bridge.h"
#include "framework/bridge/post_route.h"
#include "framework/bridge/reply_scripts.h"
#include "framework/bridge/webview_link.h"
#include "framework/core/text.h"
#include "framework/platform/os.h"
#include "framework/platform/platform.h"
#include "framework/platform/traits.h"
#include "tests/support/key_check_admission.h"

using namespace tarnwell;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

namespace {

constexpr const char* kFloorScheme = "benchfloor";

struct Step {
  std::string view;    // "post" or "message": the page that runs it
  std::string route;   // "bridge", "fetch", "message", "message-reply"
  std::string figure;  // "seq", "flight100", ..., "events", "road"
  int round = 0;
  std::size_t argument = 0;  // bytes of JSON the page sends with each call
  std::size_t reply = 0;     // bytes of JSON each call is answered with
  int batch = 1;
  int batches = 1;
  int warm = 0;
  int listeners = 0;
  int count = 0;
};

struct Figure {
  const char* name;
  std::size_t argument;
  std::size_t reply;
  int batch;
  int batches;
  int warm;
};

constexpr Figure kFigures[] = {
    {"seq", 0, 0, 1, 300, 30},        {"flight100", 0, 0, 100, 8, 1},
    {"flight500", 0, 0, 500, 4, 1},   {"arg100k", 100000, 0, 1, 20, 2},
    {"arg1m", 1000000, 0, 1, 6, 1},   {"reply100k", 0, 100000, 1, 20, 2},
    {"reply1m", 0, 1000000, 1, 6, 1},
};

std::vector<std::string> routes_of(const std::string& view) {
  if (view == "post") return {"bridge", "fetch"};
  return {"bridge", "message", "message-reply"};
}

// For profiling one road at a time: BENCH_ONLY="seq,arg1m" keeps those figures (and "events",
// "road"), BENCH_VIEWS="post" that page, BENCH_ROUTES="bridge" that route. Unset: everything.
bool chosen(const char* variable, const std::string& name) {
  const char* list = std::getenv(variable);
  if (list == nullptr || *list == '\0') return true;
  const std::string wrapped = "," + std::string(list) + ",";
  return wrapped.find("," + name + ",") != std::string::npos;
}

std::vector<Step> schedule(int rounds) {
  std::vector<Step> steps;
  for (int round = 0; round < rounds; ++round) {
    for (const Figure& figure : kFigures) {
      if (!chosen("BENCH_ONLY", figure.name)) continue;
      for (const std::string view : {"post", "message"}) {
        if (!chosen("BENCH_VIEWS", view)) continue;
        std::vector<std::string> routes = routes_of(view);
        std::erase_if(routes,
                      [](const std::string& route) { return !chosen("BENCH_ROUTES", route); });
        // Alternate which route goes first, so neither always runs on a warmer page.
        if (round % 2 == 1) std::reverse(routes.begin(), routes.end());
        for (const std::string& route : routes) {
          steps.push_back(Step{view, route, figure.name, round, figure.argument, figure.reply,
                               figure.batch, figure.batches, figure.warm, 0, 0});
        }
      }
    }
    for (int listeners : {1, 100}) {
      if (!chosen("BENCH_ONLY", "events")) break;
      Step events{"post", "bridge", "events", round};
      events.listeners = listeners;
      events.count = 1000;
      steps.push_back(events);
    }
    // The same road as the shipped program's page runs (road_page.html): 1000 calls one at a
    // time, then 10 batches of 100 in flight.
    if (!chosen("BENCH_ONLY", "road")) continue;
    Step road{"post", "bridge", "road", round};
    road.batch = 100;
    road.batches = 10;
    steps.push_back(road);
  }
  return steps;
}

// A JSON value of about `size` bytes, shaped like the page's (many small records).
Json payload_of(std::size_t size) {
  Json items = Json::array();
  std::size_t length = 2;
  for (int i = 0; length < size; ++i) {
    Json item = {{"id", i},
                 {"name", "item " + std::to_string(i)},
                 {"value", i * 1.5},
                 {"tags", {"a", "b"}},
                 {"ok", true}};
    length += item.dump().size() + 1;
    items.push_back(std::move(item));
  }
  return Json{{"items", std::move(items)}};
}

struct Reply {
  Json value;
  std::string text;
};

const Reply& reply_of(std::size_t size) {
  static std::map<std::size_t, Reply> cache;
  auto found = cache.find(size);
  if (found == cache.end()) {
    Json value = size == 0 ? Json(nullptr) : payload_of(size);
    std::string text = value.dump();
    found = cache.emplace(size, Reply{std::move(value), std::move(text)}).first;
  }
  return found->second;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at =
      static_cast<std::size_t>(std::lround(share * static_cast<double>(values.size() - 1)));
  return values[std::min(at, values.size() - 1)];
}

Json step_json(const Step& step, std::size_t id, const std::string& floor_url) {
  return {{"id", id},
          {"route", step.route},
          {"figure", step.figure},
          {"argument", step.argument},
          {"batch", step.batch},
          {"batches", step.batches},
          {"warm", step.warm},
          {"listeners", step.listeners},
          {"count", step.count},
          {"calls", 1000},
          {"floor_url", floor_url}};
}

// What a finished chunk measured.
Json chunk_result(const Step& step, const std::vector<Clock::time_point>& arrivals,
                  Clock::duration in_handlers, Clock::duration main_thread_cpu,
                  Clock::duration web_cpu, const Json& page_result) {
  Json out = {{"view", step.view},
              {"route", step.route},
              {"figure", step.figure},
              {"round", step.round},
              {"page", page_result}};
  auto micros = [](Clock::duration span) {
    return std::chrono::duration<double, std::micro>(span).count();
  };
  if (step.figure == "events" || step.figure == "road") {
    out["listeners"] = step.listeners;
    return out;
  }
  out["arrivals"] = arrivals.size();
  if (!arrivals.empty()) {
    out["ui_cpu_us_per_call"] = micros(main_thread_cpu) / static_cast<double>(arrivals.size());
    out["ui_handler_us_per_call"] = micros(in_handlers) / static_cast<double>(arrivals.size());
    out["web_cpu_us_per_call"] = micros(web_cpu) / static_cast<double>(arrivals.size());
  }
  if (step.batch == 1) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
      gaps.push_back(micros(arrivals[i] - arrivals[i - 1]));
    }
    out["p50_us"] = percentile(gaps, 0.5);
    out["p99_us"] = percentile(gaps, 0.99);
    out["gaps_us"] = gaps;
  } else {
    const auto batch = static_cast<std::size_t>(step.batch);
    const std::size_t last = static_cast<std::size_t>(step.batches - 1) * batch;
    if (last < arrivals.size() && last > 0) {
      out["calls_per_second"] =
          static_cast<double>(last) / (micros(arrivals[last] - arrivals[0]) / 1e6);
    }
  }
  return out;
}

// The CPU time the calling thread has used.
Clock::duration thread_cpu_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The CPU time the main threads of every web process have used (the first field of a process's
// own schedstat is its main thread's); the bench's PID namespace holds only its own web views'.
Clock::duration web_main_threads_cpu_time() {
  std::chrono::nanoseconds total{0};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("WebKitWebProces", 0) != 0) continue;
    std::ifstream schedstat(entry.path() / "schedstat");
    long long on_cpu = 0;
    if (schedstat >> on_cpu) total += std::chrono::nanoseconds(on_cpu);
  }
  return total;
}

void print_line(const Json& line) { std::cout << "BENCH " << line.dump() << std::endl; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bridge_roundtrip_bench SITE_URL [ROUNDS]\n");
    return 2;
  }
  const std::string site = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  // Allocating as the shipped program does: with one arena, the reply values freed on workers
  // go back to the arena the main thread allocates from, as they do there.
  platform::use_one_malloc_arena();
  std::unique_ptr<platform::Platform> host = platform::create_host_platform();
  if (Status started = host->init(); !started) {
    std::fprintf(stderr, "init: %s\n", started.error().message.c_str());
    return 1;
  }
  auto key = bridge::CallKey::generate(*host);
  if (!key) return 1;
  bridge::PageBridge page_bridge(*host, *key);
  platform::Platform& loop = *host;
  const std::string floor_url =
      platform::custom_protocol_url(platform::host_traits(), kFloorScheme, "noop");

  const std::vector<Step> steps = schedule(rounds);
  std::size_t current = 0;
  bool recording = false;
  Clock::duration cpu_at_mark{};
  Clock::duration web_cpu_at_mark{};
  std::vector<Clock::time_point> arrivals;
  arrivals.reserve(10000);
  std::map<std::string, std::shared_ptr<bridge::WebViewLink>> links;
  std::map<std::string, bool> ready;

  // The time the UI process's main thread spends inside the handlers of the chunk's calls: for
  // the bridge, everything of ours (reading, admission, command, reply) and the web view's own
  // sending of the reply; for a floor, only the sending. The difference is what the bridge adds.
  Clock::duration in_handlers{};
  bool stamped = false;
  auto stamp = [&] {
    stamped = true;
    if (recording) arrivals.push_back(Clock::now());
  };
  // Runs a handler of a call, adding its time when it turned out to be one of the chunk's calls.
  auto timed = [&](const auto& handle) {
    stamped = false;
    const Clock::time_point start = Clock::now();
    handle();
    if (stamped && recording) in_handlers += Clock::now() - start;
  };
  auto reply_size = [&] { return current < steps.size() ? steps[current].reply : 0; };
  // The bridge's reply values for the chunk, made before it starts, as the floors' reply texts
  // are: building a command's value is the command's cost, not the route's.
  std::vector<Json> prepared_replies;
  auto next_reply = [&] {
    if (prepared_replies.empty()) return reply_of(reply_size()).value;
    Json value = std::move(prepared_replies.back());
    prepared_replies.pop_back();
    return value;
  };
  auto run_step = [&] {
    if (current >= steps.size()) {
      print_line({{"end", true}});
      loop.quit_loop(0);
      return;
    }
    const Step& step = steps[current];
    recording = false;
    arrivals.clear();
    prepared_replies.clear();
    if (step.reply > 0 && step.route == "bridge") {
      const std::size_t calls =
          static_cast<std::size_t>(step.warm) +
          static_cast<std::size_t>(step.batch) * static_cast<std::size_t>(step.batches);
      prepared_replies.assign(calls, reply_of(step.reply).value);
    }
    links[step.view]->evaluate("window.__bench.run(" + step_json(step, current, floor_url).dump() +
                               ")");
  };

  page_bridge.set_admission(bridge::testing::key_check_admission(*key, [&](Invoke call) {
    // Read only by the commands that take arguments: "noop" never builds its argument's value,
    // as a command that does not read its arguments does not.
    const Json* args = call.command == "noop" ? nullptr : json_of(call.body);
    if (call.command == "noop") {
      stamp();
      call.respond(InvokeReply::success(next_reply()));
    } else if (call.command == "version") {
      call.respond(InvokeReply::success(Json("0.1.0")));
    } else if (call.command == "mark") {
      arrivals.clear();
      in_handlers = {};
      cpu_at_mark = thread_cpu_time();
      web_cpu_at_mark = web_main_threads_cpu_time();
      recording = true;
      call.respond(InvokeReply::success(Json(nullptr)));
    } else if (call.command == "done") {
      recording = false;
      print_line(chunk_result(steps[current], arrivals, in_handlers,
                              thread_cpu_time() - cpu_at_mark,
                              web_main_threads_cpu_time() - web_cpu_at_mark,
                              args ? args->value("result", Json()) : Json()));
      call.respond(InvokeReply::success(Json(nullptr)));
      ++current;
      loop.post_to_main_thread(run_step);
    } else if (call.command == "listen" && args) {
      bridge::EventTarget any;
      page_bridge.events().listen(page_bridge.webview(call.webview_label), args->value("event", ""),
                                  any, args->value("handler", std::uint32_t{0}),
                                  [respond = call.respond](Result<std::uint64_t> id) {
                                    respond(id ? InvokeReply::success(Json(*id))
                                               : InvokeReply::failure(id.error().message));
                                  });
    } else if (call.command == "emit" && args) {
      const std::string event = args->value("event", "");
      const int count = args->value("count", 0);
      for (int i = 0; i < count; ++i) {
        page_bridge.events().emit(event, Json{{"n", i}},
                                  [](const bridge::EventTarget&) { return true; });
      }
      call.respond(InvokeReply::success(Json(nullptr)));
    } else if (call.command == "use_message_route") {
      call.respond(InvokeReply::success(Json(nullptr)));
    } else if (call.command == "ready") {
      ready[args ? args->value("view", "") : ""] = true;
      call.respond(InvokeReply::success(Json(nullptr)));
      if (ready["post"] && ready["message"] && current == 0) loop.post_to_main_thread(run_step);
    } else {
      call.respond(InvokeReply::failure("Command " + call.command + " not found"));
    }
  }));

  // The POST floor: a custom scheme answered at once with the bridge's reply headers.
  auto answer_floor_post = [&](const platform::SchemeRequest& request,
                               platform::SchemeResponder respond) {
    platform::SchemeResponse response;
    if (request.method == "OPTIONS") {
      response.headers = {{"Access-Control-Allow-Headers", "*"}};
    } else {
      stamp();
      const std::string& text = reply_of(reply_size()).text;
      response.headers = {{"Bridge-Reply-Status", "ok"}, {"Content-Type", "application/json"}};
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
      response.body.assign(bytes, bytes + text.size());  // one memcpy, not a loop of conversions
    }
    respond(bridge::with_cors_headers(std::move(response)));
  };
  // The message floors: a bare message answered by a bare evaluated script ("F"), or through the
  // message's own reply ("R"). Every other message goes to the bridge.
  auto answer_message = [&](platform::PageMessage& message,
                            const platform::MessageHandler& bridge_messages,
                            bridge::WebViewLink& link) {
    if (!message.body.empty() && message.body.front() == 'F') {
      stamp();
      link.evaluate("window.__benchFloor(" + bridge::script_value(reply_of(reply_size()).text) +
                    ")");
      return;
    }
    if (!message.body.empty() && message.body.front() == 'R' && message.reply) {
      stamp();
      message.reply("1 " + reply_of(reply_size()).text);
      return;
    }
    bridge_messages(std::move(message));
  };

  std::vector<std::unique_ptr<platform::NativeWindow>> windows;
  for (const std::string view : {"post", "message"}) {
    platform::WebViewHooks hooks;
    std::shared_ptr<bridge::WebViewLink> link = page_bridge.attach(view, view, hooks);
    links[view] = link;
    // On the message page, a broken reply to this one command moves it to the message route; the
    // POST page's calls reach the bridge's own handler.
    if (view == "message") {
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
    }
    // Every call's handler is timed: the bridge's own endpoint and message handler, and the floors.
    platform::SchemeHandler calls = hooks.schemes["ipc"];
    hooks.schemes["ipc"] = [&timed, calls](platform::SchemeRequest request,
                                           platform::SchemeResponder respond) {
      timed([&] { calls(std::move(request), std::move(respond)); });
    };
    hooks.schemes[kFloorScheme] = [&](platform::SchemeRequest request,
                                      platform::SchemeResponder respond) {
      timed([&] { answer_floor_post(request, std::move(respond)); });
    };
    platform::MessageHandler messages = hooks.on_message;
    hooks.on_message = [&, messages, link](platform::PageMessage message) {
      timed([&] { answer_message(message, messages, *link); });
    };
    platform::WindowSpec spec;
    spec.label = view;
    spec.title = "Bridge bench " + view;
    spec.start_url = site + "bench?view=" + view;
    const char* home = std::getenv("HOME");
    spec.profile_folder = std::filesystem::path(home ? home : "/tmp") / "bridge-bench-profile";
    auto window = host->create_window(spec, std::move(hooks));
    if (!window) {
      std::fprintf(stderr, "window: %s\n", window.error().message.c_str());
      return 1;
    }
    link->bind(window->get());
    windows.push_back(std::move(*window));
  }
  const int code = host->run_loop();
  for (auto& [view, link] : links) link->release();
  return code;
}
