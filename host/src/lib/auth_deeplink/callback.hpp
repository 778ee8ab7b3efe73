#pragma once

// What a sign-in callback carries and how it is read from the two ways it
// comes back to the program: a "velmoratime:" deep link (decoded as form data)
// and the request line sent to the loopback server (taken raw).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane_desktop_lib::auth_deeplink {

inline constexpr std::string_view kCallbackEvent = "native-auth-callback";

struct SignInCallback {
  std::optional<std::string> code;
  std::optional<std::string> error;
  bool operator==(const SignInCallback&) const = default;
};

// The raw value of the first `name=value` piece after the first "?": no
// percent decoding, plus signs kept, anything after a "#" included. Pieces
// without "=" are skipped; names compare case-sensitively.
std::optional<std::string> extract_param(std::string_view url, std::string_view name);

// The query of a URL (after the first "?", up to a "#") decoded as form data:
// plus signs become spaces, percent escapes are decoded (malformed ones are
// kept as written), a piece without "=" is a name with an empty value, empty
// pieces are skipped. Values that are not UTF-8 get U+FFFD in their place.
std::vector<std::pair<std::string, std::string>> decode_query(std::string_view url);

// The first "code" and "error" of a deep link; nothing when it has neither.
std::optional<SignInCallback> callback_from_deep_link(std::string_view url);

// The same from the URL of a loopback request, with the raw values of
// extract_param.
std::optional<SignInCallback> callback_from_request_url(std::string_view url);

// The request target of an HTTP request line ("GET /cb?code=x HTTP/1.1");
// empty when the line has no target.
std::string request_target(std::string_view request_line);

// The event's payload: {code, error}, a missing one as null. Text that is
// not valid UTF-8 is mended (U+FFFD) so it can travel as JSON.
nlohmann::json callback_payload(const SignInCallback& callback);

}  // namespace orvane_desktop_lib::auth_deeplink
