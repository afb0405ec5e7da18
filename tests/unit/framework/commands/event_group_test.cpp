// The event group's replies to calls it cannot act on, and to calls that need no page.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "framework/app/app.h"
#include "tests/support/app_calls.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_context.h"

namespace tarnwell::commands {
namespace {

using nlohmann::json;

// Each test builds an app with the core groups and a main window on a fake platform whose shared
// state outlives the app.
class EventGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<App> built =
        testing::build_with_core_groups(platform_, testing::context_with_main_window());
    // The ASSERT in SetUp stops the test before app_ can be used while it is empty.
    ASSERT_TRUE(built.ok()) << built.error().message;
    app_.emplace(std::move(built).value());
  }

  // The reply, which the group gives from a task of its own.
  json call(const std::string& command, InvokeBody body) {
    Invoke invoke = testing::call_from_main("event", command, std::move(body));
    // The promise is shared with the respond callback, so it stays alive if the group answers
    // after the wait below has given up.
    auto reply = std::make_shared<std::promise<InvokeReply>>();
    invoke.respond = [reply](InvokeReply r) { reply->set_value(std::move(r)); };
    Plugin* group = app_->handle().state().plugins().find("event");
    // A missing group and a command the group refuses both give the `unhandled` marker.
    if (group == nullptr || !group->handle_call(invoke)) return {{"unhandled", true}};
    std::future<InvokeReply> answer = reply->get_future();
    // A reply that never comes fails the comparison through the `no reply` marker after 10
    // seconds, instead of hanging the test.
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      return {{"no reply", true}};
    }
    return testing::reply_value(answer.get());
  }

  std::shared_ptr<testing::FakePlatform::State> platform_ =
      std::make_shared<testing::FakePlatform::State>();
  std::optional<App> app_;
};

TEST_F(EventGroup, AnswersUnreadableArgumentsWithTheArgumentText) {
  const std::string name_reason =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  // `Any` is a target kind that needs no other field, so the cases can fail on one argument at a
  // time.
  const json any = {{"kind", "Any"}};
  struct Case {
    std::string command;
    InvokeBody args;
    std::string error;
  };
  // In each case every argument but one is valid, so the expected message names that one key. A
  // Window target without `label` and an unknown kind both fail as `target`, and the handler must
  // be an integer from 0 to 4294967295.
  const Case cases[] = {
      {"listen", json{{"event", "e"}, {"handler", 1}},
       "invalid args `target` for command `listen`: command listen missing required key target"},
      {"listen", json{{"event", "e"}, {"target", any}, {"handler", "1"}},
       "invalid args `handler` for command `listen`: [json.exception.type_error.302] type must "
       "be number, but is string"},
      {"listen", json{{"event", "e"}, {"target", any}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: -1, expected an integer from "
       "0 to 4294967295"},
      {"listen", json{{"event", "e"}, {"target", any}, {"handler", 4294967296}},
       "invalid args `handler` for command `listen`: invalid value: 4294967296, expected an "
       "integer from 0 to 4294967295"},
      {"listen", json{{"event", "e"}, {"target", any}, {"handler", 1.5}},
       "invalid args `handler` for command `listen`: invalid value: 1.5, expected an integer "
       "from 0 to 4294967295"},
      {"listen", json{{"event", "e"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: missing field `label`"},
      {"listen", json{{"event", 5}, {"target", any}, {"handler", 1}},
       "invalid args `event` for command `listen`: [json.exception.type_error.302] type must be "
       "string, but is number"},
      {"unlisten", json{{"event", "e"}},
       "invalid args `eventId` for command `unlisten`: command unlisten missing required key "
       "eventId"},
      {"emit", std::vector<std::uint8_t>{1, 2},
       "invalid args `event` for command `emit`: command emit expected a value for key event but "
       "the IPC call used a bytes payload"},
      {"emit", json{{"event", "a b"}}, "invalid args `event` for command `emit`: " + name_reason},
      {"emit_to", json{{"event", "a'b"}, {"target", any}},
       "invalid args `event` for command `emit_to`: " + name_reason},
      {"emit_to", json{{"event", "e"}, {"target", {{"kind", "Everyone"}}}},
       "invalid args `target` for command `emit_to`: unknown variant `Everyone`"},
  };
  // Every failure is a reply whose value is an object holding only `error`, with the reason
  // prefixed by the key and the command.
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.command, c.args), (json{{"error", c.error}})) << c.command << " " << c.error;
  }
}

TEST_F(EventGroup, EmitsWithoutAPayloadOrWithAnyValue) {
  // An empty event name passes the name rule that refuses a space or a quote, and a payload may be
  // absent, null or an object.
  for (const json& args : {json{{"event", "e"}}, json{{"event", "e"}, {"payload", nullptr}},
                           json{{"event", ""}, {"payload", {{"n", 1}}}}}) {
    EXPECT_EQ(call("emit", args), json(nullptr)) << args.dump();
  }
  // emit_to with an App target needs no label and replies null.
  EXPECT_EQ(call("emit_to", json{{"event", "e"}, {"target", {{"kind", "App"}}}}), json(nullptr));
}

}  // namespace
}  // namespace tarnwell::commands
