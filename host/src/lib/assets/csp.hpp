#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::assets {

inline constexpr std::string_view kBaseContentSecurityPolicy =
    "default-src 'self'; connect-src 'self' https:; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; script-src 'self'";

// The origin ("http://127.0.0.1:8787") of a plain-http Service on a loopback
// host, or nothing for any other Service URL.
std::optional<std::string> loopback_http_origin(std::string_view service_base_url);

// The policy sent with every embedded page. A local build talking to a
// plain-http Service on loopback may reach exactly that origin; nothing else
// is loosened.
std::string content_security_policy(std::string_view service_base_url);

}  // namespace orvane_desktop_lib::assets
