#pragma once
// Rules about people's addresses and who may create a workspace.
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Trimmed of spaces and lower-cased.
std::string lowerTrimmed(std::string_view s);
// Text, an at sign, text, a full stop, text, without spaces (the forms' rule).
bool looksLikeEmail(std::string_view email);
// Addresses of public mail services: they name no company, so they never
// create a workspace.
bool isWebmailAddress(std::string_view email);
// The sign-up switch's stored value: open for "true" (any case, spaces
// around it ignored) or "1"; anything else, or no value, is closed.
bool signupSwitchOpen(const std::optional<std::string>& value);
// A workspace name for a person's company, from their address's domain
// ("jo@north-star.example" gives "North Star").
std::string workspaceNameFor(std::string_view email);

}  // namespace velmora
