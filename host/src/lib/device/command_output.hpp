#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_desktop_lib::device {

// Output cleaned for display: nothing unless it is valid UTF-8; otherwise
// the whitespace-separated pieces joined by single spaces, nothing if none.
std::optional<std::string> clean_output(std::string_view bytes);

// Runs `program` (an absolute path, never through a shell) with `arguments`
// and answers its cleaned standard output; nothing when it cannot start or
// exits with a failure.
std::optional<std::string> command_output(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace orvane_desktop_lib::device
