/*
 * Decides whether a manifest or artifact URL may be fetched. The scheme is matched
 * case-insensitively, the host is taken from the authority (the part after the scheme up to the
 * first '/', '?' or '#'), and plain http passes only when that host is a loopback name.
 */
#include "lib/updater/url_policy.hpp"

#include <algorithm>
#include <cctype>

namespace orvane_desktop_lib::updater {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The host of an authority "user@host:port"; empty when it has none.
std::string host_of(std::string_view authority) {
  // The last '@' ends the user info, so "a@b@host" leaves "host".
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // A bracketed IPv6 literal keeps its brackets, so "[::1]:8080" gives "[::1]", as the loopback
  // list expects; a missing ']' gives no host.
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return {};
    return lower(authority.substr(0, close + 1));
  }
  return lower(authority.substr(0, authority.find(':')));
}

}  // namespace

std::optional<std::string> check_download_url(std::string_view url) {
  const std::string lowered = lower(url);
  std::string_view rest;
  bool https = false;
  if (lowered.starts_with("https://")) {
    https = true;
    // The rest is cut from the original URL at the same offset; lower() changes each character in
    // place, so the lengths agree.
    rest = url.substr(8);
  } else if (lowered.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return "updates are downloaded only over https: " + std::string(url);
  }
  const std::string host = host_of(rest.substr(0, rest.find_first_of("/?#")));
  if (host.empty()) return "the update URL names no host: " + std::string(url);
  if (https) return std::nullopt;
  if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return std::nullopt;
  return "updates are downloaded only over https (plain http only from this computer): " + std::string(url);
}

}  // namespace orvane_desktop_lib::updater
