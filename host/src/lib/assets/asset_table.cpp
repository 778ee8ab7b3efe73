/*
 * Serves the embedded web client. A request path is matched exactly against the entry table, the
 * entry's zlib stream is inflated from the shared blob into a fresh string, and the content type
 * is chosen from the stored name's extension. The table keeps only a span and a raw pointer, so
 * the entries and the blob must outlive the AssetTable.
 */
#include "lib/assets/asset_table.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace orvane_desktop_lib::assets {

namespace {

// Only the text side is lowered, so each suffix must be written in lower case; "APP.JS" matches
// ".js".
bool ends_with_ci(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  auto tail = text.substr(text.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == b;
  });
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".avif", "image/avif"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  // The first match in table order wins; "app.js.map" ends with ".map" and is served as JSON.
  for (const auto& [extension, type] : types) {
    if (ends_with_ci(path, extension)) return type;
  }
  return "application/octet-stream";
}

std::optional<Asset> AssetTable::find(std::string_view request_path) const {
  // Only one leading slash is dropped, and "/" alone leaves an empty path, which counts as absent
  // rather than mapping to an index page.
  if (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
  if (request_path.empty()) return std::nullopt;
  auto hit = std::find_if(entries_.begin(), entries_.end(),
                          [&](const AssetEntry& entry) { return entry.path == request_path; });
  if (hit == entries_.end()) return std::nullopt;

  // The buffer is sized to the recorded length, and uncompress overwrites out_size with the number
  // of bytes it actually wrote.
  Asset asset{std::string(content_type_for(hit->path)), std::string(hit->size, '\0')};
  auto out_size = static_cast<uLongf>(hit->size);
  int status = uncompress(reinterpret_cast<Bytef*>(asset.bytes.data()), &out_size,
                          blob_ + hit->offset, static_cast<uLong>(hit->compressed_size));
  // A damaged entry is treated as absent rather than served truncated.
  if (status != Z_OK || out_size != hit->size) return std::nullopt;
  return asset;
}

}  // namespace orvane_desktop_lib::assets
