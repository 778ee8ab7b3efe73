/*
 * Implements ArgReader. Each required getter goes through member, which gives null without
 * touching error_ if an earlier read failed, and records a "missing" error when the name is
 * absent; the getter then checks the JSON type and records a "mistyped" error on a mismatch. ok()
 * is just error_ being empty, so the first error stays. optional_string skips member because
 * absence is allowed there.
 */
#include "lib/bridge/args.hpp"

#include <cmath>
#include <utility>

namespace orvane_desktop_lib::bridge {

namespace {

// Integer, unsigned and float JSON numbers all read as "a number" in error texts.
std::string_view json_type_name(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "an unsupported value";
  }
}

}  // namespace

ArgReader::ArgReader(std::string subject, nlohmann::json args)
    : subject_(std::move(subject)), args_(std::move(args)) {
  // Calls without arguments may send null; anything else must be an object.
  if (!args_.is_object() && !args_.is_null()) {
    error_ = "invalid args for " + subject_ + ": arguments must be an object, not " +
             std::string(json_type_name(args_));
  }
}

const nlohmann::json* ArgReader::member(std::string_view name, std::string_view type) {
  // Returning here keeps the first error instead of writing over it.
  if (!ok()) return nullptr;
  if (args_.is_object()) {
    auto found = args_.find(name);
    if (found != args_.end()) return &*found;
  }
  // `type` is the bare word, giving e.g. `missing string argument "title"`.
  error_ = "invalid args for " + subject_ + ": missing " + std::string(type) + " argument \"" +
           std::string(name) + "\"";
  return nullptr;
}

void ArgReader::mistyped(std::string_view name, std::string_view type, const nlohmann::json& value) {
  error_ = "invalid args for " + subject_ + ": argument \"" + std::string(name) + "\" must be " +
           std::string(type) + ", not " + std::string(json_type_name(value));
}

std::optional<std::string> ArgReader::string(std::string_view name) {
  const auto* value = member(name, "string");
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    mistyped(name, "a string", *value);
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<bool> ArgReader::boolean(std::string_view name) {
  const auto* value = member(name, "boolean");
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) {
    mistyped(name, "a boolean", *value);
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<std::optional<std::string>> ArgReader::optional_string(std::string_view name) {
  if (!ok()) return std::nullopt;
  // Null arguments hold no members, so the optional argument is simply absent.
  if (!args_.is_object()) return std::optional<std::string>{};
  auto found = args_.find(name);
  // Null and absent give the same answer: an outer value holding nullopt, e.g. {"target": null};
  // only nullopt outside means an error.
  if (found == args_.end() || found->is_null()) return std::optional<std::string>{};
  if (!found->is_string()) {
    mistyped(name, "a string or null", *found);
    return std::nullopt;
  }
  return std::optional<std::string>{found->get<std::string>()};
}

std::optional<std::uint64_t> ArgReader::unsigned_integer(std::string_view name) {
  const auto* value = member(name, "unsigned integer");
  if (value == nullptr) return std::nullopt;
  // The JSON library stores non-negative whole numbers as unsigned, so the signed branch below
  // only sees e.g. values built in code; -1 fails there.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  }
  // 3.0 is accepted as 3; 3.5 fails the floor test, and 1e20 is at least 2^64 and fails the range
  // test.
  if (value->is_number_float()) {
    double number = value->get<double>();
    // 2^64 as a double; larger wholes cannot be represented in the result.
    if (std::isfinite(number) && number >= 0 && number < 18446744073709551616.0 &&
        std::floor(number) == number) {
      return static_cast<std::uint64_t>(number);
    }
  }
  mistyped(name, "a whole number of at least 0", *value);
  return std::nullopt;
}

std::optional<nlohmann::json> ArgReader::object_list(std::string_view name,
                                                    std::initializer_list<std::string_view> fields) {
  const auto* value = member(name, "list");
  if (value == nullptr) return std::nullopt;
  if (!value->is_array()) {
    mistyped(name, "a list", *value);
    return std::nullopt;
  }
  for (std::size_t index = 0; index < value->size(); ++index) {
    const auto& item = (*value)[index];
    for (auto field : fields) {
      // Each field must hold a string; a missing or non-string one fails, as does an item that is
      // not an object.
      bool present = item.is_object() && item.contains(field) && item.at(std::string(field)).is_string();
      if (!present) {
        // Only the first failing item and field are named, e.g. "item 2" with its index counted
        // from 0.
        error_ = "invalid args for " + subject_ + ": item " + std::to_string(index) + " of argument \"" +
                 std::string(name) + "\" must be an object with a string \"" + std::string(field) + "\"";
        return std::nullopt;
      }
    }
  }
  // The list comes back unchanged, extra members and all.
  return *value;
}

std::string unknown_command_error(std::string_view name) {
  return "unknown command: " + std::string(name);
}

}  // namespace orvane_desktop_lib::bridge
