// Call admission: every page call passes here after the bridge has read it and before any command
// runs. The AccessAuthority holds the grants; AccessCheck classifies the call's origin, checks the
// call key, looks the command key up, refuses what no grant admits, and hands the rest to the named
// command group.
//
// How the page bridge uses it (main thread, per call):
//
//   acl::AccessCheck check(authority, protocols, dispatcher);           // once
//   ...
//   acl::CallToAdmit call{request.command, request.origin, window_label, webview_label,
//                         [&] { return check_call_key(key, request.call_key); }};
//   check.run(call, make_invoke(std::move(request), std::move(respond)));
//
// run() answers refusals and not-found calls through the Invoke's responder, drops a call whose
// call key is wrong without any reply, and otherwise hands the Invoke to the dispatcher.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/acl/permissions.h"
#include "framework/core/invoke.h"
#include "framework/core/url.h"
#include "framework/platform/traits.h"

namespace tarnwell::acl {

// Where a call comes from, as grants are matched against it.
class CallOrigin {
 public:
  static CallOrigin local() { return CallOrigin(nullptr); }
  // `url` must outlive the origin.
  static CallOrigin remote(const Url& url) { return CallOrigin(&url); }

  bool is_local() const { return url_ == nullptr; }
  const Url& url() const { return *url_; }

 private:
  explicit CallOrigin(const Url* url) : url_(url) {}
  const Url* url_;
};

// The custom protocols the web views intercept (the app asset protocol and "ipc"), behind their own
// lock.
class ProtocolRegistry {
 public:
  void add(std::string name);
  bool contains(std::string_view name) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> names_;
};

// How this platform addresses the program's own pages.
struct LocalPageRules {
  // The app asset protocol's name ("tarnwell").
  std::string asset_protocol = "tarnwell";
  // Whose custom-protocol URL form the pages are reached by.
  const platform::PlatformTraits* traits = &platform::host_traits();
};

// Step 1 of admission: local when the URL is the app asset URL (any port) or a registered custom
// protocol's URL; remote otherwise.
bool is_local_page(const Url& url, const LocalPageRules& rules, const ProtocolRegistry& protocols);

// "Command " + key + " not allowed by ACL".
std::string not_allowed_text(std::string_view command_key);

// The parts of a command key: "plugin:<group>|<command>[|ignored]" is a group call.
struct CommandKeyParts {
  bool group_call = false;
  std::string group;    // empty for other calls
  std::string command;  // the command name; the whole key for other calls
};
CommandKeyParts split_command_key(std::string_view key);

struct Admitted {
  CommandKeyParts parts;
  // Copies of the grants that admitted the call, in their stored order; empty for the channel
  // fetch command and for local application commands, which pass without a grant.
  std::vector<CommandGrant> grants;
};
struct Refused {
  std::string message;  // the page's failure text
};
using Admission = std::variant<Admitted, Refused>;

// The channel group's fetch command: never refused.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__bridge_channel__|fetch";

class AccessAuthority {
 public:
  AccessAuthority(std::map<std::string, PermissionManifest> manifests,
                  ResolvedCapability capability);

  AccessAuthority(const AccessAuthority&) = delete;
  AccessAuthority& operator=(const AccessAuthority&) = delete;

  // The grants that admit a call, in stored order, or nothing. No lock is taken.
  std::optional<std::vector<CommandGrant>> resolve_access(std::string_view command_key,
                                                          std::string_view window_label,
                                                          std::string_view webview_label,
                                                          const CallOrigin& origin) const;

  // Steps 3 to 6: resolves under the authority's lock (and inside it `window_label_lock`, when
  // given, the lock that guards the calling web view's window label), then admits or refuses.
  Admission admit(std::string_view command_key, const CallOrigin& origin,
                  std::string_view window_label, std::string_view webview_label,
                  std::mutex* window_label_lock = nullptr) const;

  const std::map<std::string, PermissionManifest>& manifests() const { return manifests_; }
  const std::map<std::string, std::vector<CommandGrant>, std::less<>>& allowed_commands() const {
    return allowed_;
  }
  bool application_commands() const { return application_commands_; }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, PermissionManifest> manifests_;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed_;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied_;
  std::map<std::uint64_t, nlohmann::json> command_scopes_;
  std::map<std::string, nlohmann::json> global_scopes_;
  // Scope values by scope id, derived once from the command scopes; empty in this program.
  std::map<std::uint64_t, std::vector<nlohmann::json>> resolved_scopes_;
  bool application_commands_ = false;
};

// Where admitted calls go (step 7).
class CommandDispatcher {
 public:
  virtual ~CommandDispatcher() = default;
  // Under the plugin store's lock: hands the call to the registered group named `group`. Nothing
  // when no group has the name; otherwise whether the group handled the command.
  virtual std::optional<bool> dispatch_group(std::string_view group, Invoke& call) = 0;
  // The application's own command handler (calls without "plugin:").
  virtual bool dispatch_app_command(Invoke& /*call*/) { return false; }
};

// One call as admission sees it.
struct CallToAdmit {
  std::string_view command_key;
  // The URL of the calling page as its web view reports it.
  std::string_view origin;
  std::string_view window_label;
  std::string_view webview_label;
  // Step 2: compares the call key (and reports a mismatch itself).
  std::function<bool()> call_key_matches;
  std::mutex* window_label_lock = nullptr;
  // The origin already parsed, when the caller has it (then `origin` is not parsed again).
  const Url* origin_url = nullptr;
};

class AccessCheck {
 public:
  AccessCheck(std::shared_ptr<const AccessAuthority> authority,
              std::shared_ptr<const ProtocolRegistry> protocols, LocalPageRules rules,
              CommandDispatcher& dispatcher);

  // Steps 1 to 7. `call` is the Invoke the command group would receive (its plugin and command are
  // set here); its responder answers refusals and not-found calls.
  void run(const CallToAdmit& request, Invoke call) const;

  // Steps 1 and 3 to 6 alone; a call whose origin is no URL is remote with no match.
  Admission admit(const CallToAdmit& request) const;

 private:
  std::shared_ptr<const AccessAuthority> authority_;
  std::shared_ptr<const ProtocolRegistry> protocols_;
  LocalPageRules rules_;
  CommandDispatcher& dispatcher_;
};

}  // namespace tarnwell::acl
