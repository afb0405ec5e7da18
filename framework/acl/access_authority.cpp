/*
 * Decides whether a page call may run a command, and routes it. AccessCheck classifies the call's
 * origin as local (the asset protocol or a registered custom protocol) or remote, then runs the
 * caller's call-key check. AccessAuthority then looks at denied grants, and after them at allowed
 * grants filtered by origin and by window or web view label globs. Admitted calls are split into
 * group and command and passed to a plugin group or to the application handler. Refusals and
 * unknown targets are answered through the Invoke's responder. The authority's mutex is always
 * taken before the optional window-label lock.
 */
#include "framework/acl/access_authority.h"

#include <utility>

namespace tarnwell::acl {

namespace {

// A local grant matches only local calls. Any other grant is a remote pattern, which is tried only
// for remote calls, so a local call never reaches a pattern.
bool origin_matches(const CommandOrigin& grant, const CallOrigin& call) {
  if (std::holds_alternative<LocalOrigin>(grant)) return call.is_local();
  return !call.is_local() && std::get<RemoteOriginPattern>(grant).matches(call.url());
}

// A grant matches when any web view glob matches the web view label or any window glob matches the
// window label; with both lists empty, no call matches.
bool labels_match(const CommandGrant& grant, std::string_view window_label,
                  std::string_view webview_label) {
  // fnmatch needs NUL-terminated texts; labels are short, so the copies stay on the stack.
  std::string webview(webview_label);
  for (const LabelGlob& glob : grant.webview_labels) {
    if (glob.matches(webview)) return true;
  }
  std::string window(window_label);
  for (const LabelGlob& glob : grant.window_labels) {
    if (glob.matches(window)) return true;
  }
  return false;
}

// A call with no responder gets no reply at all.
void reply_failure(Invoke& call, std::string text) {
  if (call.respond) call.respond(InvokeReply::failure(nlohmann::json(std::move(text))));
}

}  // namespace

void ProtocolRegistry::add(std::string name) {
  std::lock_guard lock(mutex_);
  names_.insert(std::move(name));
}

bool ProtocolRegistry::contains(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return names_.find(name) != names_.end();
}

bool is_local_page(const Url& url, const LocalPageRules& rules, const ProtocolRegistry& protocols) {
  // A URL that is not in this platform's custom-protocol form has no protocol and is therefore
  // remote.
  const std::optional<std::string_view> protocol = platform::custom_protocol_of(*rules.traits, url);
  if (!protocol) return false;
  // The app asset URL, or the URL of another registered protocol.
  return *protocol == rules.asset_protocol || protocols.contains(*protocol);
}

std::string not_allowed_text(std::string_view command_key) {
  std::string text = "Command ";
  text.append(command_key);
  text.append(" not allowed by ACL");
  return text;
}

// Worked cases: "plugin:shell|open|x" gives group "shell" and command "open"; "plugin:shell" gives
// group "shell" and an empty command; "greet" is no group call, and its command is "greet".
CommandKeyParts split_command_key(std::string_view key) {
  constexpr std::string_view kPrefix = "plugin:";
  if (key.size() < kPrefix.size() || key.substr(0, kPrefix.size()) != kPrefix) {
    return {false, {}, std::string(key)};
  }
  std::string_view rest = key.substr(kPrefix.size());
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return {true, std::string(rest), {}};
  std::string_view command = rest.substr(bar + 1);
  command = command.substr(0, command.find('|'));
  return {true, std::string(rest.substr(0, bar)), std::string(command)};
}

AccessAuthority::AccessAuthority(std::map<std::string, PermissionManifest> manifests,
                                 ResolvedCapability capability)
    : manifests_(std::move(manifests)),
      command_scopes_(std::move(capability.command_scopes)),
      global_scopes_(std::move(capability.global_scopes)),
      application_commands_(capability.application_commands) {
  // The maps use std::less<>, so resolve_access can look keys up by string_view without building a
  // string.
  for (auto& [key, grants] : capability.allowed_commands) allowed_.emplace(key, std::move(grants));
  for (auto& [key, grants] : capability.denied_commands) denied_.emplace(key, std::move(grants));
  // Each id appears once in command_scopes_, so every vector built here holds one value.
  for (const auto& [id, value] : command_scopes_) {
    resolved_scopes_[id].push_back(value);
  }
}

std::optional<std::vector<CommandGrant>> AccessAuthority::resolve_access(
    std::string_view command_key, std::string_view window_label, std::string_view webview_label,
    const CallOrigin& origin) const {
  // A denied grant refuses on its origin alone, since labels are not checked for it, and denial is
  // checked before any allowed grant.
  if (auto denied = denied_.find(command_key); denied != denied_.end()) {
    for (const CommandGrant& grant : denied->second) {
      if (origin_matches(grant.origin, origin)) return std::nullopt;
    }
  }
  auto allowed = allowed_.find(command_key);
  if (allowed == allowed_.end()) return std::nullopt;
  std::vector<CommandGrant> kept;
  for (const CommandGrant& grant : allowed->second) {
    if (origin_matches(grant.origin, origin) && labels_match(grant, window_label, webview_label)) {
      kept.push_back(grant);
    }
  }
  // A key whose grants all fail to match is refused exactly like a key with no entry.
  if (kept.empty()) return std::nullopt;
  return kept;
}

Admission AccessAuthority::admit(std::string_view command_key, const CallOrigin& origin,
                                 std::string_view window_label, std::string_view webview_label,
                                 std::mutex* window_label_lock) const {
  std::optional<std::vector<CommandGrant>> grants;
  bool application_commands = false;
  {
    // Lock order: the authority first, then the web view's window label; released in reverse.
    std::lock_guard authority_lock(mutex_);
    // The unique_lock owns nothing unless a mutex was given. It is declared after authority_lock,
    // so it is released first at the end of the block.
    std::unique_lock<std::mutex> label_lock;
    if (window_label_lock != nullptr) label_lock = std::unique_lock(*window_label_lock);
    grants = resolve_access(command_key, window_label, webview_label, origin);
    application_commands = application_commands_;
  }
  CommandKeyParts parts = split_command_key(command_key);
  // A local call without "plugin:" passes without any grant unless application_commands_ is set;
  // the grants resolved above are then ignored.
  if (!parts.group_call && origin.is_local() && !application_commands) {
    return Admitted{std::move(parts), {}};
  }
  // The channel fetch command is admitted even with no grant, and it carries whatever grants
  // matched.
  if (command_key == kChannelFetchCommand) {
    return Admitted{std::move(parts), grants ? std::move(*grants) : std::vector<CommandGrant>{}};
  }
  if (grants) return Admitted{std::move(parts), std::move(*grants)};
  return Refused{not_allowed_text(command_key)};
}

AccessCheck::AccessCheck(std::shared_ptr<const AccessAuthority> authority,
                         std::shared_ptr<const ProtocolRegistry> protocols, LocalPageRules rules,
                         CommandDispatcher& dispatcher)
    : authority_(std::move(authority)),
      protocols_(std::move(protocols)),
      rules_(std::move(rules)),
      dispatcher_(dispatcher) {}

namespace {

// Step 1: the parsed origin and whether it is local. A call whose origin is no URL is remote and
// matches no remote pattern.
struct ClassifiedOrigin {
  std::optional<Url> parsed;
  const Url* url = nullptr;
  bool local = false;
};

// When parsing fails, parsed holds a default Url, so url is never null and local stays false: the
// call is then treated as remote at that empty Url.
void classify(const CallToAdmit& request, const LocalPageRules& rules,
              const ProtocolRegistry& protocols, ClassifiedOrigin& out) {
  if (request.origin_url != nullptr) {
    out.url = request.origin_url;
  } else {
    Result<Url> parsed = parse_url(request.origin);
    const bool ok = parsed.ok();
    out.parsed = ok ? std::move(parsed).value() : Url{};
    // url can point into out itself, so a ClassifiedOrigin must stay in place after classify. The
    // CallOrigin built from it must not outlive it either.
    out.url = &*out.parsed;
    if (!ok) return;
  }
  out.local = is_local_page(*out.url, rules, protocols);
}

}  // namespace

Admission AccessCheck::admit(const CallToAdmit& request) const {
  ClassifiedOrigin classified;
  classify(request, rules_, *protocols_, classified);
  const CallOrigin origin =
      classified.local ? CallOrigin::local() : CallOrigin::remote(*classified.url);
  return authority_->admit(request.command_key, origin, request.window_label, request.webview_label,
                           request.window_label_lock);
}

void AccessCheck::run(const CallToAdmit& request, Invoke call) const {
  // Step 1 before step 2: the origin is classified before the call key is compared.
  ClassifiedOrigin classified;
  classify(request, rules_, *protocols_, classified);
  // The call key is compared only after classification. On a mismatch the call is dropped with no
  // reply, and the callback reports it itself.
  if (request.call_key_matches && !request.call_key_matches()) return;  // dropped, no reply

  const CallOrigin origin =
      classified.local ? CallOrigin::local() : CallOrigin::remote(*classified.url);
  Admission admission = authority_->admit(request.command_key, origin, request.window_label,
                                          request.webview_label, request.window_label_lock);
  if (auto* refused = std::get_if<Refused>(&admission)) {
    reply_failure(call, std::move(refused->message));
    return;
  }
  // Refused was handled just above, so get<Admitted> cannot throw here.
  CommandKeyParts& parts = std::get<Admitted>(admission).parts;
  call.plugin = parts.group;
  call.command = parts.command;
  if (parts.group_call) {
    // nullopt means no group has that name; false means the group exists but did not handle the
    // command, and each gets its own failure text.
    std::optional<bool> handled = dispatcher_.dispatch_group(parts.group, call);
    if (!handled) {
      reply_failure(call, "plugin " + parts.group + " not found");
    } else if (!*handled) {
      reply_failure(call, "Command " + parts.command + " not found");
    }
    return;
  }
  // Calls without "plugin:" go to the application handler, whose default returns false and gives
  // the page "not found".
  if (!dispatcher_.dispatch_app_command(call)) {
    reply_failure(call, "Command " + std::string(request.command_key) + " not found");
  }
}

}  // namespace tarnwell::acl
