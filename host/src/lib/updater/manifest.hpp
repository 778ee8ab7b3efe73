#pragma once

#include "lib/updater/minisign.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::updater {

// The platform target of this build, the key of its entry in the manifest.
inline constexpr std::string_view kDefaultTarget = "linux-x86_64";

// One platform's download: the artifact's URL and the minisign signature of
// its bytes (a signature file's text, or that text base64-encoded).
struct PlatformRelease {
  std::string url;
  std::string signature;
};

// The published update manifest:
//   {"version": "1.4.0", "notes": "...", "pub_date": "2026-12-01T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
// "notes" and "pub_date" are optional.
struct Manifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, PlatformRelease, std::less<>> platforms;
};

minisign::Parsed<Manifest> parse_manifest(std::string_view json_text);

}  // namespace orvane_desktop_lib::updater
