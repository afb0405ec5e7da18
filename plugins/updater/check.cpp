// `check_for_update`: the endpoint loop, the decision and the offer.
#include <cstdio>

#include "framework/core/json_reader.h"
#include "plugins/updater/manifest.h"
#include "plugins/updater/update.h"

namespace tarnwell::updater {

namespace {

// A release manifest is a few kilobytes; an answer that goes on past this is not one, and is not
// held in memory to find out.
constexpr std::size_t kManifestSizeLimit = 1024 * 1024;

// Control bytes, DEL, every non-ASCII byte and "+" (which a query would read as a space).
std::string percent_encode_version(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte <= 0x1F || byte >= 0x7F || byte == '+') {
      char escaped[4];
      // "%%%02X" writes "%" and two upper-case hex digits, and escaped holds those three plus the
      // NUL. For example, "+" (0x2B) becomes "%2B", while a space (0x20) passes through unchanged.
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      out += escaped;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

void replace_all(std::string& text, std::string_view pattern, std::string_view value) {
  std::size_t at = 0;
  // The search resumes after the inserted value, so a value that contains the pattern is not
  // replaced again and the loop always ends.
  while ((at = text.find(pattern, at)) != std::string::npos) {
    text.replace(at, pattern.size(), value);
    at += value.size();
  }
}

// The values for the four placeholders an endpoint URL may hold; only current_version arrives
// percent-encoded.
struct Placeholders {
  std::string current_version;
  std::string target;
  std::string arch;
  std::string bundle_type;
};

// URL parsing encodes the braces in a path but not in a query, so both forms are replaced, the
// encoded ones first.
std::string substitute_placeholders(std::string url, const Placeholders& p) {
  replace_all(url, "%7B%7Bcurrent_version%7D%7D", p.current_version);
  replace_all(url, "%7B%7Btarget%7D%7D", p.target);
  replace_all(url, "%7B%7Barch%7D%7D", p.arch);
  replace_all(url, "%7B%7Bbundle_type%7D%7D", p.bundle_type);
  replace_all(url, "{{current_version}}", p.current_version);
  replace_all(url, "{{target}}", p.target);
  replace_all(url, "{{arch}}", p.arch);
  replace_all(url, "{{bundle_type}}", p.bundle_type);
  return url;
}

UpdateOffer make_offer(const UpdateClient& client, const ReleaseManifest& manifest,
                       nlohmann::json raw, ReleaseDownload download) {
  UpdateOffer offer;
  offer.version = manifest.version.to_string();
  offer.current_version = client.current_version.to_string();
  offer.date = manifest.pub_date;
  offer.notes = manifest.notes;
  offer.download_url = std::move(download.url);
  offer.signature = std::move(download.signature);
  offer.installer_kind = client.installer_kind;
  offer.raw_manifest = std::move(raw);
  offer.app_name = client.app_name;
  offer.pubkey = client.pubkey;
  offer.install_mode = client.install_mode;
  offer.installer_args = client.installer_args;
  offer.own_arguments = client.own_arguments;
  offer.before_exit = client.before_exit;
  offer.request = client.request;
  // The offer carries a copy of the client's request settings with the timeout cleared;
  // download_update builds its client from that copy.
  offer.request.timeout.reset();
  return offer;
}

}  // namespace

Result<std::optional<UpdateOffer>> check_for_update(const UpdateClient& client,
                                                    const platform::PlatformTraits& traits) {
  // The headers are copied, so the default Accept is added only for this check, and a caller's own
  // Accept is kept as given.
  HeaderList headers = client.request.headers;
  if (find_header(headers, "Accept") == nullptr) {
    headers.emplace_back("Accept", "application/json");
  }

  // Only the version is percent-encoded; the target, architecture and bundle type go into the URL
  // as given.
  const Placeholders placeholders{percent_encode_version(client.current_version.to_string()),
                                  std::string(traits.updater_target),
                                  std::string(traits.updater_arch),
                                  std::string(installer_kind_name(client.installer_kind))};
  const HttpClientSettings settings = http_client_settings(client.request);

  std::optional<Error> last_error;
  std::optional<ReleaseManifest> manifest;
  nlohmann::json raw_manifest;
  // Endpoints are tried in order. A failed request or a non-2xx status moves on to the next one,
  // and so does a manifest that read_release_manifest rejects, though its error is remembered. A
  // 204, a bad URL, an oversized or broken body, or unparsable JSON ends the whole check at once.
  for (const Url& endpoint : client.endpoints) {
    auto url = parse_url(substitute_placeholders(endpoint.href(), placeholders));
    if (!url) return url.error();
    // A fresh client is built for each endpoint from the same settings.
    auto http = HttpClient::build(settings);
    if (!http) return http.error();

    int status = 0;
    std::string body;
    bool too_large = false;
    HttpExchange exchange = http->get(
        url->href(), headers,
        [&status](const HttpResponseHead& head) {
          status = head.status;
          // Only a manifest answer needs its body.
          bool wanted = status >= 200 && status <= 299 && status != 204;
          return wanted ? HeadAction::kReadBody : HeadAction::kStop;
        },
        [&body, &too_large](std::span<const std::byte> chunk) {
          // Written as a subtraction so the sum cannot overflow, since body.size() never exceeds
          // the limit. With 1048000 bytes held, a 600-byte chunk exceeds the 576 bytes left, so
          // the transfer stops.
          if (chunk.size() > kManifestSizeLimit - body.size()) {
            too_large = true;
            return false;
          }
          body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
          return true;
        });

    if (exchange.outcome == HttpExchange::Outcome::kRequestFailed) {
      last_error = Error(exchange.error);
      continue;
    }
    // A 204 means there is no update. It returns an empty offer even when an earlier endpoint
    // failed.
    if (status == 204) return std::optional<UpdateOffer>();
    // Other statuses are skipped without touching last_error, so an earlier endpoint's error, if
    // any, survives.
    if (status < 200 || status > 299) continue;
    // Refusing a chunk ends the exchange as stopped, not as a failed body, so the size flag is
    // what reports it.
    if (too_large) return fail("the release manifest is larger than 1 MiB");
    if (exchange.outcome == HttpExchange::Outcome::kBodyFailed) return Error(exchange.error);
    auto document = read_json_document(body);
    if (!document) return document.error();
    auto read = read_release_manifest(*document);
    if (!read) {
      last_error = read.error();
      continue;
    }
    // A valid manifest clears the errors of earlier endpoints; one good answer is enough.
    last_error.reset();
    manifest = std::move(*read);
    raw_manifest = std::move(document->value);
    break;
  }
  if (last_error) return *last_error;
  if (!manifest) return fail("Could not fetch a valid release JSON from the remote");

  // Only a strictly higher version is an update; an equal or lower one gives no offer.
  bool newer = compare_semver(manifest->version, client.current_version) > 0;
  // The entry is chosen even when no update will be offered, so a manifest without this platform
  // is reported either way.
  auto download = select_release_platform(*manifest, traits.updater_target, traits.updater_arch,
                                          client.installer_kind);
  if (!download) return download.error();
  if (!newer) return std::optional<UpdateOffer>();
  return std::optional<UpdateOffer>(
      make_offer(client, *manifest, std::move(raw_manifest), std::move(*download)));
}

}  // namespace tarnwell::updater
