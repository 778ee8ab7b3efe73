/*
 * Turns sign-in URLs into a code/error callback. Deep links are query-decoded fully (form
 * decoding, then UTF-8 repair), while loopback request URLs are read raw through extract_param.
 * Either way, callback_payload repairs the texts again, so the JSON event always holds valid
 * UTF-8.
 */
#include "lib/auth_deeplink/callback.hpp"

#include <cstdint>

namespace orvane_desktop_lib::auth_deeplink {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string form_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Length of the well-formed UTF-8 sequence starting at `i`, or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  // The ranges refuse overlong forms (C0, C1, E0 below A0, F0 below 90), UTF-16 surrogates (ED
  // above 9F) and code points past U+10FFFF (F4 above 8F, F5 and up).
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = utf8_sequence(text, i);
    if (length == 0) {
      // Each bad byte becomes one U+FFFD and decoding resumes at the next byte, so a cut-off
      // three-byte sequence E2 82 becomes two replacement characters.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

nlohmann::json text_or_null(const std::optional<std::string>& value) {
  if (!value) return nullptr;
  return valid_utf8(*value);
}

}  // namespace

// Reads the query raw, with no decoding and no fragment trimming. The first piece whose name
// matches wins, and pieces without "=" are skipped; "/cb?state=x&code=a%20b" gives "a%20b".
std::optional<std::string> extract_param(std::string_view url, std::string_view name) {
  std::size_t question = url.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(question + 1);
  while (true) {
    std::size_t amp = rest.find('&');
    std::string_view piece = rest.substr(0, amp);
    std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos && piece.substr(0, equals) == name) {
      return std::string(piece.substr(equals + 1));
    }
    if (amp == std::string_view::npos) return std::nullopt;
    rest = rest.substr(amp + 1);
  }
}

std::vector<std::pair<std::string, std::string>> decode_query(std::string_view url) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t question = url.find('?');
  if (question == std::string_view::npos) return pairs;
  std::string_view query = url.substr(question + 1);
  // Everything from "#" on is the fragment, not the query.
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pieces such as the middle of "a&&b" are dropped, and a name without "=" gets an empty
    // value.
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    std::string_view name = piece.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
    pairs.emplace_back(valid_utf8(form_decode(name)), valid_utf8(form_decode(value)));
  }
  return pairs;
}

std::optional<SignInCallback> callback_from_deep_link(std::string_view url) {
  SignInCallback callback;
  for (auto& [name, value] : decode_query(url)) {
    // The first occurrence of each name wins; later duplicates are ignored.
    if (name == "code" && !callback.code) callback.code = value;
    if (name == "error" && !callback.error) callback.error = value;
  }
  if (!callback.code && !callback.error) return std::nullopt;
  return callback;
}

std::optional<SignInCallback> callback_from_request_url(std::string_view url) {
  // Values stay raw here; only callback_payload repairs their UTF-8.
  SignInCallback callback{extract_param(url, "code"), extract_param(url, "error")};
  if (!callback.code && !callback.error) return std::nullopt;
  return callback;
}

std::string request_target(std::string_view request_line) {
  // Takes the second space-separated token, ending at a space, CR or LF: "GET /cb?code=x HTTP/1.1"
  // gives "/cb?code=x". A line with no second token gives an empty string, and extra spaces before
  // the target are skipped.
  std::size_t first = request_line.find(' ');
  if (first == std::string_view::npos) return {};
  std::string_view rest = request_line.substr(first + 1);
  std::size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  rest = rest.substr(start);
  std::size_t end = rest.find_first_of(" \r\n");
  return std::string(rest.substr(0, end));
}

nlohmann::json callback_payload(const SignInCallback& callback) {
  // A missing code or error is sent as JSON null.
  return {{"code", text_or_null(callback.code)}, {"error", text_or_null(callback.error)}};
}

}  // namespace orvane_desktop_lib::auth_deeplink
