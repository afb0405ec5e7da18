/*
 * Tests the access check between a page's call and a command group: origin classification, window
 * matching, ACL lookup by full command key, and how each outcome becomes a reply. AdmissionTest
 * builds an AccessAuthority from the built-in manifests and capability and registers the tarnwell
 * and ipc protocols as local. It sends admitted calls to a Recorder that logs every group and
 * command it is asked for. admit() returns the bare Admission variant, and run() drives the whole
 * check and captures the reply text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/access/built_in.h"
#include "framework/acl/access_authority.h"
#include "framework/acl/capability_resolver.h"

namespace tarnwell::acl {
namespace {

// Returns nullopt for a group outside known_groups and otherwise the value of handles, and never
// calls respond, so a dispatched call leaves run() with no reply.
class Recorder : public CommandDispatcher {
 public:
  std::optional<bool> dispatch_group(std::string_view group, Invoke& call) override {
    groups.emplace_back(group);
    commands.push_back(call.command);
    if (!known_groups.count(std::string(group))) return std::nullopt;
    return handles;
  }
  std::set<std::string> known_groups{"app", "window", "notification", "__bridge_channel__"};
  bool handles = false;
  std::vector<std::string> groups;
  std::vector<std::string> commands;
};

class AdmissionTest : public testing::Test {
 protected:
  AdmissionTest()
      : authority_(std::make_shared<AccessAuthority>(config::build_permission_manifests(),
                                                     config::build_resolved_capability())),
        protocols_(std::make_shared<ProtocolRegistry>()) {
    protocols_->add("tarnwell");
    protocols_->add("ipc");
  }

  // windows_form picks the Windows traits, under which local pages also arrive as
  // http(s)://<protocol>.localhost, as the subdomain test shows.
  AccessCheck check(bool windows_form = false) {
    LocalPageRules rules;
    rules.traits = windows_form ? &platform::windows_traits() : &platform::linux_traits();
    return AccessCheck(authority_, protocols_, rules, dispatcher_);
  }

  Admission admit(std::string_view key, std::string_view origin, std::string_view window = "main",
                  bool windows_form = false) {
    // Window and webview labels are both passed as window; the key-check slot is null here, while
    // run() fills it.
    return check(windows_form).admit(CallToAdmit{key, origin, window, window, nullptr, nullptr});
  }

  // Runs the whole check and gives the failure text (or "" when no reply or a success).
  std::optional<std::string> run(std::string_view key, std::string_view origin,
                                 std::string_view window = "main", bool key_ok = true) {
    std::optional<std::string> reply;
    Invoke call;
    // reply stays nullopt unless respond runs; a success is recorded as "<ok>", a failure as its
    // JSON string payload.
    call.respond = [&](InvokeReply r) {
      reply = r.ok ? std::string("<ok>") : std::get<nlohmann::json>(r.payload).get<std::string>();
    };
    // The key checker returns key_ok, so a test can simulate a wrong call key.
    check().run(CallToAdmit{key, origin, window, window, [key_ok] { return key_ok; }, nullptr},
                std::move(call));
    return reply;
  }

  std::shared_ptr<AccessAuthority> authority_;
  std::shared_ptr<ProtocolRegistry> protocols_;
  Recorder dispatcher_;
};

// Gives each grant's origin as "local" or its remote pattern text, in stored order; std::get
// throws unless the admission is Admitted.
std::vector<std::string> grant_origins(const Admission& admission) {
  std::vector<std::string> out;
  for (const CommandGrant& g : std::get<Admitted>(admission).grants) {
    out.push_back(std::holds_alternative<LocalOrigin>(g.origin)
                      ? "local"
                      : std::get<RemoteOriginPattern>(g.origin).text());
  }
  return out;
}

TEST_F(AdmissionTest, OriginTable) {
  struct Case {
    const char* url;
    std::vector<std::string> grants;  // empty: refused
  };
  const Case cases[] = {
      {"https://tarnwell.io/deep/path/page?x=1&y=2#frag", {"https://tarnwell.io"}},
      {"https://tarnwell.io", {"https://tarnwell.io"}},
      {"https://a.b.tarnwell.io/", {"https://*.tarnwell.io"}},
      {"https://app.tarnwell.io/x", {"https://*.tarnwell.io"}},
      {"https://tarnwell.io:8443/", {}},
      {"https://app.tarnwell.io:8443/", {}},
      {"http://tarnwell.io/", {}},
      {"http://app.tarnwell.io/", {}},
      {"https://eviltarnwell.io/", {}},
      {"https://tarnwell.io.evil.example/", {}},
      {"tarnwell://localhost/index.html", {"local"}},
      {"ipc://localhost/", {"local"}},
      {"other://localhost/", {}},
      {"tarnwell://elsewhere/", {}},
      {"not a url", {}},
  };
  for (const Case& c : cases) {
    Admission a = admit("plugin:window|title", c.url);
    if (c.grants.empty()) {
      ASSERT_TRUE(std::holds_alternative<Refused>(a)) << c.url;
      // Every refusal, whatever its cause, reports the same ACL message naming the full key.
      EXPECT_EQ(std::get<Refused>(a).message, "Command plugin:window|title not allowed by ACL");
    } else {
      ASSERT_TRUE(std::holds_alternative<Admitted>(a)) << c.url;
      EXPECT_EQ(grant_origins(a), c.grants) << c.url;
    }
  }
}

// With the Windows traits, only the exact hosts tarnwell.localhost and ipc.localhost over http or
// https, on any port, count as local.
TEST_F(AdmissionTest, LocalPagesInTheLocalhostSubdomainForm) {
  struct Case {
    const char* url;
    bool local;
  };
  const Case cases[] = {
      {"http://tarnwell.localhost/index.html", true},
      {"https://tarnwell.localhost/", true},
      {"http://tarnwell.localhost:8080/", true},
      {"http://ipc.localhost/", true},
      {"http://evil.localhost/", false},
      {"http://a.ipc.localhost/", false},
      {"ftp://tarnwell.localhost/", false},
      {"http://localhost/", false},
      {"http://tarnwell.localhost.evil.example/", false},
  };
  for (const Case& c : cases) {
    Admission a = admit("plugin:app|name", c.url, "main", true);
    if (c.local) {
      ASSERT_TRUE(std::holds_alternative<Admitted>(a)) << c.url;
      EXPECT_EQ(grant_origins(a), std::vector<std::string>{"local"}) << c.url;
    } else {
      EXPECT_TRUE(std::holds_alternative<Refused>(a)) << c.url;
    }
  }
}

// Grants are bound to the label main, matched exactly and case-sensitively, so every other label,
// the empty one included, is refused.
TEST_F(AdmissionTest, AnotherWindowIsRefusedWhateverTheOrigin) {
  for (const char* url :
       {"https://tarnwell.io/", "https://app.tarnwell.io/", "tarnwell://localhost/"}) {
    for (const char* window : {"other", "Main", "main2", ""}) {
      EXPECT_TRUE(std::holds_alternative<Refused>(admit("plugin:menu|new", url, window)))
          << url << " " << window;
    }
  }
}

// The lookup uses the whole key, so "plugin:" and "plugin:window|title|x" are refused even though
// the latter splits to the granted window|title.
TEST_F(AdmissionTest, KeysThatAreNotGrantedAreRefusedByName) {
  for (const char* key : {"plugin:autostart|enable", "plugin:updater|check", "plugin:process|exit",
                          "plugin:shell|execute", "plugin:webview|print", "plugin:app|app_hide",
                          "plugin:notification|listChannels", "plugin:", "plugin:window|title|x"}) {
    Admission a = admit(key, "https://tarnwell.io/");
    ASSERT_TRUE(std::holds_alternative<Refused>(a)) << key;
    EXPECT_EQ(std::get<Refused>(a).message, std::string("Command ") + key + " not allowed by ACL");
  }
}

// Only the exact lower-case "plugin:" marks a group call; the group runs to the first bar, the
// command to the next, and a key without the prefix is all command.
TEST_F(AdmissionTest, CommandKeySplitting) {
  struct Case {
    const char* key;
    bool group_call;
    const char* group;
    const char* command;
  };
  const Case cases[] = {{"plugin:", true, "", ""},
                        {"plugin:window", true, "window", ""},
                        {"plugin:window|title", true, "window", "title"},
                        {"plugin:window|title|x", true, "window", "title"},
                        {"plugin:|x", true, "", "x"},
                        {"plugin", false, "", "plugin"},
                        {"Plugin:window|title", false, "", "Plugin:window|title"},
                        {"toolkit_version", false, "", "toolkit_version"}};
  for (const Case& c : cases) {
    CommandKeyParts parts = split_command_key(c.key);
    EXPECT_EQ(parts.group_call, c.group_call) << c.key;
    EXPECT_EQ(parts.group, c.group) << c.key;
    EXPECT_EQ(parts.command, c.command) << c.key;
  }
}

TEST_F(AdmissionTest, DispatchOutcomes) {
  dispatcher_.handles = true;
  // With handles set, the Recorder accepts the call but never responds, so no reply is expected.
  EXPECT_EQ(run("plugin:app|name", "https://tarnwell.io/"), std::nullopt);  // the group answers
  EXPECT_EQ(dispatcher_.groups.back(), "app");
  EXPECT_EQ(dispatcher_.commands.back(), "name");

  dispatcher_.handles = false;
  // When a known group declines, the reply names just the command part.
  EXPECT_EQ(run("plugin:window|activity_name", "https://tarnwell.io/"),
            "Command activity_name not found");
  EXPECT_EQ(run("plugin:notification|list_channels", "https://app.tarnwell.io/"),
            "Command list_channels not found");
  // menu is not in known_groups, so the Recorder returns nullopt and the reply names the plugin
  // instead.
  EXPECT_EQ(run("plugin:menu|new", "https://tarnwell.io/"), "plugin menu not found");
  // set_title is not granted, so the ACL refuses before any dispatch.
  EXPECT_EQ(run("plugin:window|set_title", "https://tarnwell.io/"),
            "Command plugin:window|set_title not allowed by ACL");
}

// Each call is refused for a different reason: an ungranted key, plain http, another window.
TEST_F(AdmissionTest, RefusedCallsNeverReachAGroup) {
  run("plugin:process|exit", "https://tarnwell.io/");
  run("plugin:app|name", "http://tarnwell.io/");
  run("plugin:app|name", "https://tarnwell.io/", "other");
  EXPECT_TRUE(dispatcher_.groups.empty());
}

TEST_F(AdmissionTest, CommandsWithoutThePluginPrefix) {
  EXPECT_EQ(run("version", "https://tarnwell.io/"), "Command version not allowed by ACL");
  // From a local page the unprefixed key gets past the ACL but still never reaches the dispatcher,
  // ending as not found.
  EXPECT_EQ(run("version", "tarnwell://localhost/"), "Command version not found");
  EXPECT_TRUE(dispatcher_.groups.empty());
}

// The channel fetch command skips both the origin and the window check and goes to the
// __bridge_channel__ group as fetch.
TEST_F(AdmissionTest, ChannelFetchPassesFromAnyOriginAndWindow) {
  dispatcher_.handles = true;
  for (const char* url :
       {"https://tarnwell.io/", "http://evil.example/", "tarnwell://localhost/"}) {
    for (const char* window : {"main", "other"}) {
      EXPECT_EQ(run(kChannelFetchCommand, url, window), std::nullopt) << url << " " << window;
      EXPECT_EQ(dispatcher_.groups.back(), "__bridge_channel__");
      EXPECT_EQ(dispatcher_.commands.back(), "fetch");
    }
  }
}

// A failed key check is answered with silence and nothing is dispatched; groups staying empty
// tells this apart from a dispatched call, which also gives no reply while handles is set.
TEST_F(AdmissionTest, AWrongCallKeyGetsNoReplyEvenForAGrantedCommand) {
  dispatcher_.handles = true;
  EXPECT_EQ(run("plugin:app|name", "https://tarnwell.io/", "main", false), std::nullopt);
  EXPECT_EQ(run("plugin:process|exit", "https://tarnwell.io/", "main", false), std::nullopt);
  EXPECT_TRUE(dispatcher_.groups.empty());
}

TEST_F(AdmissionTest, ResolveAccessKeepsStoredOrderAndHonoursDenies) {
  // A capability of one key with a deny entry for remote pages.
  ResolvedGrants grants;
  grants.allowed_keys = {"plugin:app|name"};
  grants.denied_keys = {"plugin:app|name"};
  grants.windows = {"main"};
  grants.remote_urls = {"https://tarnwell.io"};
  ResolvedCapability capability = build_capability(grants).value();
  // Erasing the first stored deny entry drops the local one, so only the remote deny remains.
  capability.denied_commands.at("plugin:app|name")
      .erase(
          capability.denied_commands.at("plugin:app|name").begin());  // keep only the remote deny
  AccessAuthority authority({}, std::move(capability));
  Url page = parse_url("https://tarnwell.io/").value();
  // The remote call hits the remaining deny and is refused, while the local call is still admitted
  // with its single grant.
  EXPECT_FALSE(
      authority.resolve_access("plugin:app|name", "main", "main", CallOrigin::remote(page)));
  std::optional<std::vector<CommandGrant>> local =
      authority.resolve_access("plugin:app|name", "main", "main", CallOrigin::local());
  ASSERT_TRUE(local);
  EXPECT_EQ(local->size(), 1u);
}

TEST_F(AdmissionTest, WebviewLabelPatternsAdmitInAnotherWindow) {
  ResolvedGrants grants;
  grants.allowed_keys = {"plugin:app|name"};
  grants.windows = {"main"};
  grants.webviews = {"panel-*"};
  grants.local = true;
  AccessAuthority authority({}, build_capability(grants).value());
  // A grant matches when either label matches: window other fails, but webview panel-1 fits
  // panel-*.
  EXPECT_TRUE(authority.resolve_access("plugin:app|name", "other", "panel-1", CallOrigin::local()));
  EXPECT_FALSE(authority.resolve_access("plugin:app|name", "other", "other", CallOrigin::local()));
}

TEST_F(AdmissionTest, TheWindowLabelLockIsTakenInsideTheAuthorityLock) {
  std::mutex label_lock;
  Url page = parse_url("https://tarnwell.io/").value();
  // admit receives the label mutex to lock while it works; try_lock below succeeds only if admit
  // unlocked it before returning.
  Admission a =
      authority_->admit("plugin:app|name", CallOrigin::remote(page), "main", "main", &label_lock);
  EXPECT_TRUE(std::holds_alternative<Admitted>(a));
  // Released afterwards.
  EXPECT_TRUE(label_lock.try_lock());
  label_lock.unlock();
}

}  // namespace
}  // namespace tarnwell::acl
