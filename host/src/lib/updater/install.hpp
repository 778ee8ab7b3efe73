#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::updater {

// Replaces the program at `path` with `bytes` so that at every instant the
// path holds either the old or the new program in full: the new one is
// written beside it ("PATH.new", same permissions), flushed to disk and
// renamed over it. The old one stays reachable as "PATH.old" until the new
// program has started (see remove_previous_program). On failure the
// installed program is untouched. Empty on success; otherwise why not.
std::optional<std::string> replace_program(const std::string& path, std::string_view bytes);

// Called by a program that has started: the previous one is no longer needed.
void remove_previous_program(const std::string& path);

}  // namespace orvane_desktop_lib::updater
