#pragma once
// What the proposal branding fields may hold. The logo is checked by its
// content, not its declared type: it is shown on printed proposals, so an
// SVG (which can carry script) or a mislabelled file never gets in.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr std::size_t kMaxLogoBytes = 500000;
inline constexpr std::size_t kMaxProposalLabelChars = 40;

// The problem with a logo data URL, or nothing when it is a base64 PNG,
// JPEG or WebP image of at most kMaxLogoBytes whose bytes match its type.
std::optional<std::string> logoProblem(std::string_view dataUrl);
// "#RRGGBB", upper-cased, or nothing when the text is not such a colour.
std::optional<std::string> normalisedAccentColor(std::string_view text);
// An http or https address with a host.
bool isWebAddress(std::string_view text);
// Characters (UTF-8 code points) in the text.
std::size_t characterCount(std::string_view text);

}  // namespace velmora
