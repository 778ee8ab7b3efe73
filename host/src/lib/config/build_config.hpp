#pragma once

#include <string>

namespace orvane_desktop_lib::config {

// Everything the program knows about its deployment. Fixed when the program is
// built; nothing here comes from the command line or the environment.
struct BuildConfig {
  std::string product_name;
  std::string version;
  std::string app_id;
  std::string service_base_url;
  std::string web_origin;
  std::string dev_web_origin;
  std::string dev_web_host;
  std::string update_endpoint;
  std::string update_public_key;
  // How long a keychain call may wait for the Secret Service (which may be
  // showing an unlock prompt) before it fails.
  int keychain_answer_seconds = 20;
};

// Defined by a generated source linked into each executable, so a test build
// can carry other settings without recompiling the library.
const BuildConfig& build_config();

}  // namespace orvane_desktop_lib::config
