/*
 * Tests how a command's arguments are read out of a call's body by key and target type, from JSON,
 * from deferred text and from a bytes payload. Each read returns a Result whose error names the
 * key and the command, then gives the reason: a missing key, a bytes payload, the JSON library's
 * own type error, or a number outside the target's range. Deferred text is parsed once, however
 * many threads read it.
 */
#include "framework/commands/args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarnwell::commands {
namespace {

// Every call comes from command `new` of the `image` plugin, which is why each expected message
// names `new`.
Invoke call_with(InvokeBody body) {
  Invoke call;
  call.plugin = "image";
  call.command = "new";
  call.body = std::move(body);
  return call;
}

// Returns the empty string when the key reads as a 32-bit unsigned number, so a test comparing
// against a message fails visibly on success.
std::string error_of(const Invoke& call, const std::string& key) {
  CommandArgs args(call);
  Result<std::uint32_t> value = args.required<std::uint32_t>(key);
  return value ? "" : value.error().message;
}

TEST(CommandArgs, ReadsNamedMembers) {
  Invoke call = call_with(nlohmann::json{
      {"width", 7}, {"name", "x"}, {"rgba", {1, 2, 255}}, {"paths", {"a", "b"}}, {"on", true}});
  CommandArgs args(call);
  EXPECT_EQ(*args.required<std::uint32_t>("width"), 7u);
  EXPECT_EQ(*args.required<std::string>("name"), "x");
  EXPECT_EQ(*args.required<std::vector<std::uint8_t>>("rgba"),
            (std::vector<std::uint8_t>{1, 2, 255}));
  EXPECT_EQ(*args.required<std::vector<std::string>>("paths"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(*args.required<bool>("on"));
  EXPECT_EQ(*args.optional<std::string>("name"), "x");
}

// A large call's arguments arrive as checked text; reading one builds the value, once, however
// many threads read it.
TEST(CommandArgs, ReadsDeferredArguments) {
  std::size_t reads = 0;
  // The parser lambda captures nothing, so it reaches the local count through this static pointer,
  // which is set before the lambda can run.
  static std::size_t* counter = nullptr;
  counter = &reads;
  const std::string text = R"({"width":7,"name":"x"})";
  auto deferred = std::make_shared<const DeferredJson>(
      std::vector<std::uint8_t>(text.begin(), text.end()), [](std::string_view written) {
        ++*counter;
        return nlohmann::json::parse(written);
      });
  Invoke call = call_with(deferred);
  std::vector<std::thread> readers;
  // Four threads each build their own CommandArgs over one shared call, so the count of 1 below
  // shows that the parse is shared and done once.
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&call] {
      CommandArgs args(call);
      EXPECT_EQ(*args.required<std::uint32_t>("width"), 7u);
      EXPECT_EQ(*args.optional<std::string>("name"), "x");
    });
  }
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(reads, 1u);
  // A key missing from the parsed text gives the same missing-key message as a JSON body does.
  EXPECT_EQ(error_of(call, "height"),
            "invalid args `height` for command `new`: command new missing required key height");
}

TEST(CommandArgs, AnAbsentOrNullOptionalIsNothing) {
  Invoke call = call_with(nlohmann::json{{"ext", nullptr}});
  CommandArgs args(call);
  EXPECT_EQ(*args.optional<std::string>("ext"), std::nullopt);
  EXPECT_EQ(*args.optional<std::string>("other"), std::nullopt);
}

TEST(CommandArgs, ExplainsWhyAnArgumentCannotBeRead) {
  const std::string prefix = "invalid args `width` for command `new`: ";
  struct Case {
    InvokeBody body;
    std::string reason;
  };
  // Each case is read as a uint32 `width`, so every message starts with the same prefix built from
  // that key and the command `new`.
  const Case cases[] = {
      {nlohmann::json::object(), "command new missing required key width"},
      // A payload that is not an object has no members.
      {nlohmann::json::array({1, 2}), "command new missing required key width"},
      {nlohmann::json("text"), "command new missing required key width"},
      {std::vector<std::uint8_t>{1, 2, 3},
       "command new expected a value for key width but the IPC call used a bytes payload"},
      // The JSON library's own text for a wrong type.
      {nlohmann::json{{"width", "7"}},
       "[json.exception.type_error.302] type must be number, but is string"},
      {nlohmann::json{{"width", nullptr}},
       "[json.exception.type_error.302] type must be number, but is null"},
      // Numbers the library would wrap silently.
      {nlohmann::json{{"width", -1}},
       "invalid value: -1, expected an integer from 0 to 4294967295"},
      {nlohmann::json{{"width", 4294967296}},
       "invalid value: 4294967296, expected an integer from 0 to 4294967295"},
      {nlohmann::json{{"width", 1.5}},
       "invalid value: 1.5, expected an integer from 0 to 4294967295"},
  };
  // The reason is streamed as the failure label so that a failing case can be found in the output.
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(call_with(c.body), "width"), prefix + c.reason) << c.reason;
  }
}

TEST(CommandArgs, ChecksEveryByteOfAnArray) {
  struct Case {
    nlohmann::json rgba;
    std::string reason;
  };
  // For a byte vector each element is checked against 0 to 255, and the bad element's value is
  // reported; a string is refused as not an array even when its characters look like bytes.
  const Case cases[] = {
      {{1, 256}, "invalid value: 256, expected an integer from 0 to 255"},
      {{1, -3}, "invalid value: -3, expected an integer from 0 to 255"},
      {{1, "2"}, "[json.exception.type_error.302] type must be number, but is string"},
      {"0102", "[json.exception.type_error.302] type must be array, but is string"},
  };
  for (const Case& c : cases) {
    Invoke call = call_with(nlohmann::json{{"rgba", c.rgba}});
    Result<std::vector<std::uint8_t>> rgba =
        CommandArgs(call).required<std::vector<std::uint8_t>>("rgba");
    ASSERT_FALSE(rgba.ok());
    EXPECT_EQ(rgba.error().message, "invalid args `rgba` for command `new`: " + c.reason);
  }
}

TEST(CommandArgs, ABytesPayloadFailsOptionalArgumentsToo) {
  // An empty bytes payload still counts as bytes: an optional read fails instead of returning
  // nothing, unlike an absent key in a JSON object.
  Invoke call = call_with(std::vector<std::uint8_t>{});
  Result<std::optional<std::string>> ext = CommandArgs(call).optional<std::string>("ext");
  ASSERT_FALSE(ext.ok());
  EXPECT_EQ(ext.error().message,
            "invalid args `ext` for command `new`: command new expected a value for key ext but "
            "the IPC call used a bytes payload");
}

}  // namespace
}  // namespace tarnwell::commands
