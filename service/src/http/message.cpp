/*
 * Implements percent-decoding and encoding, form/query parsing and the split of a request target
 * into a decoded path and a query map. splitTarget decodes the path with '+' kept literal, then
 * hands the query text to parseFormEncoded. parseFormEncoded decodes each key and value through
 * percentDecode, with '+' read as a space.
 */
#include "http/message.h"

namespace velmora::http {

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a non-hex character, which percentDecode treats as a malformed escape.
  return -1;
}
}  // namespace

bool percentDecode(const std::string& in, std::string& out, bool plusIsSpace) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '%') {
      // A '%' needs two characters after it, so a trailing "%4" fails the whole decode.
      if (i + 2 >= in.size()) return false;
      const int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

std::string percentEncode(const std::string& in) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : in) {
    // Unreserved characters pass through. Everything else, including space and bytes above 127,
    // becomes %XX in upper-case hex; a space becomes %20.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::map<std::string, std::string> parseFormEncoded(const std::string& text) {
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  // Using <= lets the text after the last '&' be read. Empty pieces from "&&" or a trailing '&'
  // are skipped.
  while (pos <= text.size()) {
    auto amp = text.find('&', pos);
    if (amp == std::string::npos) amp = text.size();
    const std::string piece = text.substr(pos, amp - pos);
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      std::string key, value;
      // A NUL is never meaningful in a field, and not every database can store one.
      const bool ok = percentDecode(piece.substr(0, eq), key, true) &&
                      (eq == std::string::npos || percentDecode(piece.substr(eq + 1), value, true)) &&
                      key.find('\0') == std::string::npos && value.find('\0') == std::string::npos;
      // emplace never overwrites, so the first value of a repeated key wins. A piece without '='
      // gets an empty value. A piece that fails to decode is dropped alone: "a=%zz&b=2" yields
      // only b.
      if (ok) out.emplace(std::move(key), std::move(value));
    }
    pos = amp + 1;
  }
  return out;
}

bool splitTarget(const std::string& target, Request& req) {
  const auto q = target.find('?');
  // With no '?', q is npos and substr takes the whole target as the path.
  if (!percentDecode(target.substr(0, q), req.path, false)) return false;
  if (req.path.empty() || req.path.front() != '/') return false;
  // Decoding %00 can put a NUL into the path; such targets are refused.
  if (req.path.find('\0') != std::string::npos) return false;
  if (q != std::string::npos) req.query = parseFormEncoded(target.substr(q + 1));
  return true;
}

}  // namespace velmora::http
