#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::assets {

// One compressed file of the embedded web client; `offset` and
// `compressed_size` locate its zlib stream inside the blob.
struct AssetEntry {
  std::string_view path;  // relative to the client's root, e.g. "assets/app.js"
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;
};

struct Asset {
  std::string content_type;
  std::string bytes;
};

// Read-only table of the embedded files. Lookups are exact matches on the
// stored names, so no request path can reach anything outside the table.
class AssetTable {
 public:
  AssetTable(std::span<const AssetEntry> entries, const unsigned char* blob)
      : entries_(entries), blob_(blob) {}

  // `request_path` is the path of a request URL ("/app.html").
  std::optional<Asset> find(std::string_view request_path) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::span<const AssetEntry> entries_;
  const unsigned char* blob_;
};

// Defined by the generated source that embeds one client into one executable.
const AssetTable& embedded_assets();

// MIME type by file extension; unknown extensions are served as octet streams.
std::string_view content_type_for(std::string_view path);

}  // namespace orvane_desktop_lib::assets
