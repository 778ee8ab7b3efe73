#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::updater {

// Manifests and artifacts come over https. Plain http is allowed only to a
// loopback host (127.0.0.1, localhost, [::1]), where a local Service serves
// test builds and nothing crosses a network. Empty when allowed; otherwise why not.
std::optional<std::string> check_download_url(std::string_view url);

}  // namespace orvane_desktop_lib::updater
