// A small program for the bridge's end-to-end test: one real WebKitGTK window with the page
// bridge, the test support's key-check admission and a test command group. It loads the address
// given as its argument and prints one line per call it receives ("route post ..." or
// "route message").
//
// Test commands ("plugin:test|..."): echo (answers its arguments), big (a 100,000-byte object),
// bytes (a 3000-byte byte reply), park (parks an object and answers its data id), channel (sends
// two messages through the page channel in `channel`: a parked one first, then an inline one),
// break_post (answered on the call endpoint with a body that is not JSON), quit.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "framework/bridge/http_text.h"
#include "framework/bridge/page_bridge.h"
#include "framework/bridge/post_route.h"
#include "framework/bridge/webview_link.h"
#include "framework/core/text.h"
#include "framework/page/page_scripts.h"
#include "framework/platform/platform.h"
#include "tests/support/key_check_admission.h"

using namespace tarnwell;

namespace {

nlohmann::json object_of_size(std::size_t size) {
  return nlohmann::json{{"data", std::string(size - 11, 'x')}};  // {"data":"..."}
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bridge_e2e_app URL\n");
    return 2;
  }
  std::unique_ptr<platform::Platform> host = platform::create_host_platform();
  if (Status started = host->init(); !started) {
    std::fprintf(stderr, "init: %s\n", started.error().message.c_str());
    return 1;
  }
  auto key = bridge::CallKey::generate(*host);
  if (!key) {
    std::fprintf(stderr, "call key: %s\n", key.error().message.c_str());
    return 1;
  }
  // The test checks that standard error never holds the key; it learns it from this file only.
  if (const char* key_file = std::getenv("BRIDGE_E2E_KEY_FILE")) {
    std::ofstream(key_file) << key->text();
  }

  bridge::PageBridge page_bridge(*host, *key);
  std::unique_ptr<Plugin> channel_group = page_bridge.make_channel_group();
  platform::Platform& loop = *host;

  page_bridge.set_admission(bridge::testing::key_check_admission(*key, [&](Invoke call) {
    if (call.plugin == "__bridge_channel__") {
      if (!channel_group->handle_call(call)) call.respond(InvokeReply::failure("no such command"));
      return;
    }
    if (call.plugin != "test") {
      call.respond(InvokeReply::failure("plugin " + call.plugin + " not found"));
      return;
    }
    const nlohmann::json* args = json_of(call.body);
    if (call.command == "echo") {
      call.respond(InvokeReply::success(args ? *args : nlohmann::json(nullptr)));
    } else if (call.command == "big") {
      call.respond(InvokeReply::success(object_of_size(100000)));
    } else if (call.command == "bytes") {
      std::vector<std::uint8_t> bytes(3000);
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
      call.respond(InvokeReply::success(std::move(bytes)));
    } else if (call.command == "park") {
      call.respond(InvokeReply::success(
          page_bridge.parked_replies()->park(nlohmann::json{{"parked", true}})));
    } else if (call.command == "channel" && args && args->contains("channel")) {
      auto channel = page_bridge.page_channel(call, (*args)["channel"]);
      if (!channel) {
        call.respond(InvokeReply::failure(channel.error().message));
        return;
      }
      (*channel)->send(object_of_size(20000));     // parked: reaches the page late
      (*channel)->send(nlohmann::json("second"));  // inline: reaches the page first
      call.respond(InvokeReply::success(nlohmann::json(nullptr)));
    } else if (call.command == "break_post") {
      // Reached only by the message route: the call endpoint answers it with a broken body.
      call.respond(InvokeReply::success(nlohmann::json("recovered")));
    } else if (call.command == "quit") {
      call.respond(InvokeReply::success(nlohmann::json(nullptr)));
      loop.quit_loop(0);
    } else {
      call.respond(InvokeReply::failure("Command " + call.command + " not found"));
    }
  }));

  platform::WebViewHooks hooks;
  std::shared_ptr<bridge::WebViewLink> link = page_bridge.attach("main", "main", hooks);
  // The page channel class, as the global scripting interface carries it.
  hooks.document_start_scripts.push_back(std::string(page::channel_class_script()) +
                                         "\nwindow.TestChannel = Channel\n");

  // Log each call's route, and break the call endpoint for the one command that asks for it.
  platform::SchemeHandler endpoint = hooks.schemes["ipc"];
  hooks.schemes["ipc"] = [endpoint](platform::SchemeRequest request,
                                    platform::SchemeResponder respond) {
    const std::string command = percent_decode(bridge::url_path(request.url));
    std::cout << "route post " << request.method << " " << command << std::endl;
    if (request.method == "POST" && command == "/plugin:test|break_post") {
      platform::SchemeResponse broken;
      broken.headers = {{"Content-Type", "application/json"}, {"Bridge-Reply-Status", "ok"}};
      broken.body = {'{', 'b', 'r', 'o', 'k', 'e', 'n'};
      respond(bridge::with_cors_headers(std::move(broken)));
      return;
    }
    endpoint(std::move(request), std::move(respond));
  };
  platform::MessageHandler messages = hooks.on_message;
  hooks.on_message = [messages](platform::PageMessage message) {
    std::string command = "?";
    try {
      command = nlohmann::json::parse(message.body).value("cmd", "?");
    } catch (const nlohmann::json::exception&) {
    }
    std::cout << "route message " << command << std::endl;
    messages(std::move(message));
  };

  platform::WindowSpec spec;
  spec.label = "main";
  spec.title = "Bridge test";
  spec.start_url = argv[1];
  const char* home = std::getenv("HOME");
  spec.profile_folder = std::filesystem::path(home ? home : "/tmp") / "bridge-e2e-profile";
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
