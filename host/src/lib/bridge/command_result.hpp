#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <utility>
#include <variant>

namespace orvane_desktop_lib::bridge {

// The one failure shape across the bridge: a plain human-readable text.
struct CommandError {
  std::string text;
  bool operator==(const CommandError&) const = default;
};

// A command or facility answer: a JSON value (null for "no result") or an error.
using CommandResult = std::variant<nlohmann::json, CommandError>;

// Answers a call exactly once, possibly after the handler has returned (the
// keychain answers when the Secret Service does).
using Reply = std::function<void(CommandResult)>;

inline CommandResult ok(nlohmann::json value = nullptr) { return CommandResult{std::move(value)}; }
inline CommandResult fail(std::string text) { return CommandResult{CommandError{std::move(text)}}; }

}  // namespace orvane_desktop_lib::bridge
