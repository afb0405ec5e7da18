/*
 * Turns the checked updater settings and the application's facts into the client for one update
 * attempt, and maps the client's request options onto the HTTP client's settings.
 */
#include "plugins/updater/update.h"

namespace tarnwell::updater {

HttpClientSettings http_client_settings(const UpdateRequestSettings& request) {
  HttpClientSettings out;
  out.accept_invalid_certs = request.dangerous_accept_invalid_certs;
  out.accept_invalid_hostnames = request.dangerous_accept_invalid_hostnames;
  out.timeout = request.timeout;
  out.stall_window = request.stall_window;
  // The proxy is passed on as its full text form; without one, the output's proxy is left at its
  // default.
  if (request.proxy) out.proxy = request.proxy->href();
  out.no_proxy = request.no_proxy;
  out.ca_bundle = request.ca_bundle;
  return out;
}

// The checks run in this order: no endpoints, an unknown executable, then an executable path with
// no parent folder, and the first failure is returned. Headers and the timeout keep their
// defaults. Without a Windows section, the install mode stays passive with no extra arguments.
Result<UpdateClient> updater_from_settings(const UpdaterSources& sources) {
  const UpdaterSettings& settings = sources.settings;
  if (settings.endpoints.empty()) return fail("Updater does not have any endpoints set.");
  if (!sources.executable) return sources.executable.error();
  if (!sources.executable->has_parent_path()) {
    return fail("Failed to determine updater package extract path.");
  }

  UpdateClient client;
  client.endpoints = settings.endpoints;
  client.pubkey = settings.pubkey;
  client.current_version = sources.version;
  client.app_name = sources.product_name;
  client.installer_kind = read_bundle_kind();
  client.request.dangerous_accept_invalid_certs = settings.dangerous_accept_invalid_certs;
  client.request.dangerous_accept_invalid_hostnames = settings.dangerous_accept_invalid_hostnames;
  if (settings.windows) {
    client.install_mode = settings.windows->install_mode;
    client.installer_args = settings.windows->installer_args;
  }
  client.own_arguments = sources.arguments;
  // The clean-up function is copied as given; an empty one stays empty.
  client.before_exit = sources.pre_exit_cleanup;
  return client;
}

}  // namespace tarnwell::updater
