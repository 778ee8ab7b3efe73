/*
 * Builds the content security policy for embedded pages. Its connect-src is widened only for a
 * plain-http Service on a loopback host, whose origin loopback_http_origin recognises and
 * normalises.
 */
#include "lib/assets/csp.hpp"

#include <algorithm>
#include <cctype>

namespace orvane_desktop_lib::assets {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter keeps bytes above 127 out of tolower's undefined range.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool all_digits(std::string_view text) {
  // Allows at most five digits, so an empty port or "8787x" is refused.
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::optional<std::string> loopback_http_origin(std::string_view url) {
  constexpr std::string_view scheme = "http://";
  if (url.size() < scheme.size() || lower(url.substr(0, scheme.size())) != scheme) return std::nullopt;
  url.remove_prefix(scheme.size());
  std::string authority = lower(url.substr(0, url.find_first_of("/?#")));

  std::string host = authority;
  std::string port;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
  } else if (auto colon = authority.find(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  // User info ("a@b") or stray characters fall through to "not loopback".
  if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") return std::nullopt;
  // IPv6 hosts skip this test because their address itself contains colons; the next line checks
  // their port only when text follows "]".
  if (authority.find(':') != std::string::npos && host != "[::1]" && !all_digits(port)) return std::nullopt;
  if (host == "[::1]" && authority.size() > host.size() && !all_digits(port)) return std::nullopt;
  return "http://" + authority;
}

std::string content_security_policy(std::string_view service_base_url) {
  std::string policy(kBaseContentSecurityPolicy);
  if (auto origin = loopback_http_origin(service_base_url)) {
    constexpr std::string_view connect = "connect-src 'self' https:";
    policy.insert(policy.find(connect) + connect.size(), " " + *origin);
  }
  return policy;
}

}  // namespace orvane_desktop_lib::assets
