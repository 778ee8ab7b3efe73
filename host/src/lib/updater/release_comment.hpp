#pragma once

#include "lib/updater/minisign.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::updater {

// What a release's signature says about it. The manifest itself is not
// signed, so only these facts, carried in the minisign trusted comment (which
// the global signature covers), tie an artifact to a version: without them an
// older signed build could be offered under a newer version number.
//
// The trusted comment is whitespace-separated words; the words "key:value"
// with the keys below are the facts, and any other word is left alone:
//   velmora-time version:1.4.0 target:linux-x86_64 file:velmora-time-1.4.0-linux-x86_64
struct ReleaseFacts {
  std::string version;
  std::optional<std::string> target;  // the platform target the artifact was built for
  std::optional<std::string> file;    // the artifact's published file name
};

// The trusted comment that scripts/update-package.sh writes for a release.
std::string format_release_comment(std::string_view version, std::string_view target, std::string_view file);

// The facts of a trusted comment; the version is required, and a fact named
// twice is refused rather than guessed at.
minisign::Parsed<ReleaseFacts> parse_release_comment(std::string_view trusted_comment);

// Whether the signed facts describe the release the manifest offers: the
// same version, and, when the comment names them, the same target and the
// download URL's file name. Empty when they agree; otherwise why not.
std::optional<std::string> check_release_facts(const ReleaseFacts& facts, std::string_view version,
                                               std::string_view target, std::string_view url);

}  // namespace orvane_desktop_lib::updater
