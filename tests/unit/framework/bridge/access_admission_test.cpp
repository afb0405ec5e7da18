// Bridge calls through the access authority: the key is compared, refusals are answered, and the
// channel fetch gets through without a grant.
#include <gtest/gtest.h>

#include "framework/bridge/access_admission.h"
#include "framework/bridge/webview_link.h"
#include "tests/unit/framework/bridge/fake_platform.h"

namespace tarnwell::bridge {
namespace {

// Stands in for the real dispatcher: it records each group it receives, answers "handled" and
// returns true.
class RecordingDispatcher : public acl::CommandDispatcher {
 public:
  std::optional<bool> dispatch_group(std::string_view group, Invoke& call) override {
    groups.emplace_back(group);
    call.respond(InvokeReply::success(nlohmann::json("handled")));
    return true;
  }
  std::vector<std::string> groups;
};

class AccessAdmissionTest : public ::testing::Test {
 protected:
  AccessAdmissionTest() {
    // The authority has an empty manifest map and a default capability, so no command holds a
    // grant; only the "ipc" protocol is registered.
    auto authority = std::make_shared<const acl::AccessAuthority>(
        std::map<std::string, acl::PermissionManifest>{}, acl::ResolvedCapability{});
    auto protocols = std::make_shared<acl::ProtocolRegistry>();
    protocols->add("ipc");
    check =
        std::make_shared<acl::AccessCheck>(authority, protocols, acl::LocalPageRules{}, dispatcher);
    // admit is the function under test, built from the expected key and the check.
    admit = access_check_admission(key, check);
  }

  // Every request shares one origin and one webview link; tests vary only the command and the key.
  CallRequest request(std::string command, std::string call_key) {
    CallRequest r;
    r.command = std::move(command);
    r.origin = "https://tarnwell.io/";
    r.call_key = std::move(call_key);
    r.webview = link;
    return r;
  }

  testing::FakePlatform platform;
  CallKey key = CallKey::from_bytes({9});
  RecordingDispatcher dispatcher;
  std::shared_ptr<acl::AccessCheck> check;
  Admit admit;
  std::shared_ptr<WebViewLink> link = std::make_shared<WebViewLink>(platform, "main", "main");
  std::vector<InvokeReply> replies;
  // Collects every reply so tests can count them.
  InvokeResponder respond = [this](InvokeReply reply) { replies.push_back(std::move(reply)); };
};

TEST_F(AccessAdmissionTest, RefusesWhatNoGrantAdmits) {
  // The key is correct, but with no grant the call is refused with an ACL message and never
  // reaches the dispatcher.
  admit(request("plugin:window|set_title", key.text()), respond);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(std::get<nlohmann::json>(replies[0].payload),
            "Command plugin:window|set_title not allowed by ACL");
  EXPECT_TRUE(dispatcher.groups.empty());
}

TEST_F(AccessAdmissionTest, DropsAWrongKeyWithoutAnyReply) {
  ::testing::internal::CaptureStderr();
  admit(request("plugin:__bridge_channel__|fetch", "not-the-key"), respond);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(dispatcher.groups.empty());
  EXPECT_NE(err.find("wrong call key"), std::string::npos);
  // The log names the wrong key without echoing the real key's text.
  EXPECT_EQ(err.find(key.text()), std::string::npos);
}

TEST_F(AccessAdmissionTest, LetsTheChannelFetchThroughFromAnyOrigin) {
  // With the right key the channel fetch is dispatched to its group even though no grant covers
  // it.
  admit(request("plugin:__bridge_channel__|fetch", key.text()), respond);
  ASSERT_EQ(dispatcher.groups, std::vector<std::string>{"__bridge_channel__"});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(replies[0].ok);
}

TEST_F(AccessAdmissionTest, RefusesEveryCallWhoseOriginIsNotKnown) {
  for (const char* command : {"plugin:__bridge_channel__|fetch", "plugin:window|set_title"}) {
    CallRequest call = request(command, key.text());
    // An empty origin counts as unknown: the channel fetch and the plain command are both refused
    // with the ACL message.
    call.origin.clear();
    replies.clear();
    admit(std::move(call), respond);
    ASSERT_EQ(replies.size(), 1u) << command;
    EXPECT_FALSE(replies[0].ok);
    EXPECT_EQ(std::get<nlohmann::json>(replies[0].payload),
              "Command " + std::string(command) + " not allowed by ACL");
  }
  EXPECT_TRUE(dispatcher.groups.empty());

  // A wrong key is still dropped without a reply.
  CallRequest wrong = request("plugin:window|set_title", "not-the-key");
  wrong.origin.clear();
  replies.clear();
  ::testing::internal::CaptureStderr();
  // The key check comes first: even with an unknown origin, a wrong key gets no reply at all.
  admit(std::move(wrong), respond);
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(replies.empty());
}

}  // namespace
}  // namespace tarnwell::bridge
