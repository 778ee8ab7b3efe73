#pragma once

// Decodes a call's JSON argument object by name. Self-contained (JSON and the
// standard library only) so it can be compiled into a fuzzer.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::bridge {

// Reads arguments in the order the caller asks for them and remembers only the
// first problem: once one argument is missing or mistyped every later read
// yields nothing, so the error always names the first bad argument.
class ArgReader {
 public:
  // `subject` names the call in error texts, e.g. "command keychain_set".
  ArgReader(std::string subject, nlohmann::json args);

  std::optional<std::string> string(std::string_view name);
  std::optional<bool> boolean(std::string_view name);
  // A string, JSON null or an absent member (the latter two give nullopt inside).
  std::optional<std::optional<std::string>> optional_string(std::string_view name);
  // A whole, non-negative JSON number.
  std::optional<std::uint64_t> unsigned_integer(std::string_view name);
  // A list of objects that each hold a string under every one of `fields`
  // (other members are ignored); answers the list as it came.
  std::optional<nlohmann::json> object_list(std::string_view name, std::initializer_list<std::string_view> fields);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  const nlohmann::json* member(std::string_view name, std::string_view type);
  void mistyped(std::string_view name, std::string_view type, const nlohmann::json& value);

  std::string subject_;
  nlohmann::json args_;
  std::string error_;
};

// The unknown-command error text.
std::string unknown_command_error(std::string_view name);

}  // namespace orvane_desktop_lib::bridge
