/*
 * Validates proposal branding input. logoProblem picks the image type from the data URL prefix,
 * decodes the base64 payload with libsodium, then checks both the decoded size and the leading
 * bytes against that type. The colour, address and label-length helpers each work on the text
 * alone.
 */
#include "domain/branding.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace velmora {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool contentIs(const std::vector<unsigned char>& b, std::string_view type) {
  // has is false when the buffer is too short for the marker, so a truncated file fails instead of
  // reading past its end. WebP needs two markers, at offsets 0 and 8.
  const auto has = [&](std::size_t at, std::string_view magic) {
    if (b.size() < at + magic.size()) return false;
    return std::equal(magic.begin(), magic.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char m, unsigned char c) { return static_cast<unsigned char>(m) == c; });
  };
  if (type == "png") return has(0, "\x89PNG\r\n\x1a\n");
  if (type == "jpeg") return has(0, "\xff\xd8\xff");
  if (type == "webp") return has(0, "RIFF") && has(8, "WEBP");
  return false;
}

}  // namespace

std::optional<std::string> logoProblem(std::string_view url) {
  static constexpr std::string_view kTypes[] = {"png", "jpeg", "webp"};
  std::string_view type;
  for (auto t : kTypes)
    if (startsWith(url, "data:image/" + std::string(t) + ";base64,")) type = t;
  if (type.empty()) return "The logo must be a PNG, JPEG or WebP image";
  // The prefix matched above contains a comma, so find always locates one here.
  const std::string_view encoded = url.substr(url.find(',') + 1);
  // Decoded size is at most three quarters of the text: refuse early.
  if (encoded.size() / 4 * 3 > kMaxLogoBytes + 3) return "The logo must be 500 KB or smaller";
  // Sized to the bound plus slack, so text longer than expected makes the decoder report failure
  // rather than write past the buffer.
  std::vector<unsigned char> bytes(encoded.size() / 4 * 3 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), encoded.data(), encoded.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return "The logo is not valid base64 data";
  bytes.resize(length);
  if (bytes.size() > kMaxLogoBytes) return "The logo must be 500 KB or smaller";
  if (!contentIs(bytes, type)) return "The logo's content is not a PNG, JPEG or WebP image";
  return std::nullopt;
}

// Example: "#a1b2c3" becomes "#A1B2C3"; three-digit shorthand fails the length check.
std::optional<std::string> normalisedAccentColor(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::string out = "#";
  for (char c : text.substr(1)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out;
}

bool isWebAddress(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view rest;
  // The scheme is matched on a lower-cased copy, but the rest is sliced from the original text, so
  // the host keeps its case.
  if (startsWith(lower, "https://")) rest = std::string_view(text).substr(8);
  else if (startsWith(lower, "http://")) rest = std::string_view(text).substr(7);
  else return false;
  const auto hostEnd = rest.find_first_of("/?#");
  const auto host = rest.substr(0, hostEnd);
  if (host.empty()) return false;
  // Checks the whole text, scheme included, for control characters, space, DEL, double quotes and
  // angle brackets.
  return std::none_of(text.begin(), text.end(),
                      [](unsigned char c) { return c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>'; });
}

std::size_t characterCount(std::string_view text) {
  // Counts every byte that is not a UTF-8 continuation byte: "é", two bytes, counts as one.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace velmora
