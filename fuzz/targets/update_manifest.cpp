// Update manifests as fetched from the update endpoint: any bytes must parse
// to a manifest or a reason, and a parsed version must be a comparable one.
#include "lib/updater/manifest.hpp"
#include "lib/updater/version.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace up = orvane_desktop_lib::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = up::parse_manifest(text);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    if (error->empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const auto& manifest = std::get<up::Manifest>(parsed);
  auto version = up::parse_version(manifest.version);
  if (!version) std::abort();
  if (up::compare(*version, *version) != std::strong_ordering::equal) std::abort();
  // The same bytes as a version text: parsing must be total and the order reflexive.
  if (auto raw = up::parse_version(text); raw && up::compare(*raw, *raw) != std::strong_ordering::equal) std::abort();
  return 0;
}
