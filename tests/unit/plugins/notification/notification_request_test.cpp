// Reading the options of a notify call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/notification/notification_request.h"

namespace tarnwell::notification {
namespace {

using nlohmann::json;

// Members set to null stay unset just like absent ones, and keys the reader does not know, such as
// "unknown", are skipped without error.
TEST(NotificationRequest, ObjectFormReadsMembersAndIgnoresNullsAndUnknownKeys) {
  auto read = read_notification_request(json::parse(R"({
    "id": -7, "channelId": "c", "title": "Hi", "body": "b", "schedule": {"at": 1},
    "largeBody": "lb", "summary": "s", "actionTypeId": "a", "group": "g", "groupSummary": true,
    "sound": "IM", "inboxLines": ["x"], "icon": "i", "largeIcon": null, "iconColor": "#fff",
    "attachments": [{"id": "1"}], "extra": {"k": 1}, "ongoing": false, "autoCancel": true,
    "silent": null, "unknown": 12})"));
  ASSERT_TRUE(read.ok()) << read.error().message;
  const NotificationRequest& r = *read;
  EXPECT_EQ(r.id, -7);
  EXPECT_EQ(r.channel_id, "c");
  EXPECT_EQ(r.title, "Hi");
  EXPECT_EQ(r.body, "b");
  // The schedule is kept as raw JSON rather than being read into fields.
  EXPECT_EQ(r.schedule, json::parse(R"({"at": 1})"));
  EXPECT_EQ(r.group_summary, true);
  EXPECT_EQ(r.sound, "IM");
  EXPECT_EQ(r.icon, "i");
  EXPECT_FALSE(r.large_icon.has_value());
  EXPECT_EQ(r.auto_cancel, true);
  EXPECT_FALSE(r.silent.has_value());
}

// Position k of the array fills the k-th member: 0 is id, 1 channelId, 2 title, 3 body, and 10
// sound. Null positions stay unset.
TEST(NotificationRequest, ArrayFormFollowsTheMemberOrder) {
  auto read = read_notification_request(
      json::parse(R"([1, null, "Hi", "b", null, null, null, null, null, null, "Mail"])"));
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->id, 1);
  EXPECT_FALSE(read->channel_id.has_value());
  EXPECT_EQ(read->title, "Hi");
  EXPECT_EQ(read->body, "b");
  EXPECT_EQ(read->sound, "Mail");
  EXPECT_FALSE(read->silent.has_value());
  // An empty array is accepted, and every member stays absent.
  EXPECT_TRUE(read_notification_request(json::array()).ok());
}

TEST(NotificationRequest, UnreadableValuesAreRefused) {
  struct Case {
    std::string json, message;
  };
  // Errors name the member that failed; an array position is reported under its member name, so
  // the 3 in [null, 3] is blamed on "channelId". More than 20 array values is refused as a whole.
  const std::vector<Case> cases = {
      {R"("text")", "expected an object or an array, found string"},
      {"12", "expected an object or an array, found number"},
      {R"({"title": 5})", "member \"title\": expected a string, found number"},
      {R"({"id": 2147483648})", "member \"id\": expected a 32-bit integer, found number"},
      {R"({"id": -2147483649})", "member \"id\": expected a 32-bit integer, found number"},
      {R"({"id": 1.5})", "member \"id\": expected a 32-bit integer, found number"},
      {R"({"silent": "yes"})", "member \"silent\": expected a boolean, found string"},
      {R"([null, 3])", "member \"channelId\": expected a string, found number"},
      {"[" + std::string(20 * 5, ' ') + "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21]",
       "expected at most 20 values, found 21"},
  };
  for (const Case& c : cases) {
    auto read = read_notification_request(json::parse(c.json));
    ASSERT_FALSE(read.ok()) << c.json;
    EXPECT_EQ(read.error().message, c.message) << c.json;
  }
  // 2147483648 is one above the 32-bit maximum and -2147483649 one below the minimum, and both are
  // refused; the minimum itself, -2147483648, is accepted.
  auto edge = read_notification_request(json::parse(R"({"id": -2147483648})"));
  ASSERT_TRUE(edge.ok());
  EXPECT_EQ(edge->id, -2147483648);
}

}  // namespace
}  // namespace tarnwell::notification
