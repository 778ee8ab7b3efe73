#pragma once
// Typed, bounded reads of a JSON request body. Every failure is a 400 that
// names the field, so bad input never reaches storage.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/error.h"

namespace velmora::api {

// Present-but-null is distinct from absent for PATCH bodies.
template <typename T>
struct Field {
  bool present = false;
  std::optional<T> value;  // empty when present and null
};

class Body {
 public:
  // The body must be a JSON object; an empty body reads as {} when allowEmpty.
  static Body parse(std::string_view text, bool allowEmpty = false);
  explicit Body(nlohmann::json object) : json_(std::move(object)) {}
  // An object nested in a body: failures name the field by its whole path
  // ("phases.2.budget.currency").
  Body(nlohmann::json object, std::string prefix) : json_(std::move(object)), prefix_(std::move(prefix)) {}

  bool has(const std::string& key) const;

  std::string requiredString(const std::string& key, std::size_t maxLen) const;
  Field<std::string> string(const std::string& key, std::size_t maxLen) const;
  std::string requiredUuid(const std::string& key) const;
  Field<std::string> uuid(const std::string& key) const;
  std::string requiredDate(const std::string& key) const;
  Field<std::string> date(const std::string& key) const;
  std::int64_t requiredInt(const std::string& key, std::int64_t min, std::int64_t max) const;
  Field<std::int64_t> integer(const std::string& key, std::int64_t min, std::int64_t max) const;
  Field<bool> boolean(const std::string& key) const;
  std::string requiredEnum(const std::string& key, const std::vector<std::string>& allowed) const;
  Field<std::string> enumeration(const std::string& key, const std::vector<std::string>& allowed) const;
  std::vector<std::string> uuidList(const std::string& key, std::size_t maxItems) const;
  Field<double> number(const std::string& key, double min, double max) const;
  // A nested object; none when absent or null.
  std::optional<Body> object(const std::string& key) const;
  // A list of objects (empty when absent or null); more than maxItems is
  // refused with the given message.
  std::vector<Body> objectList(const std::string& key, std::size_t maxItems, const std::string& tooMany) const;
  // Strict objects: any other key is refused.
  void allowOnly(const std::vector<std::string>& keys) const;
  // The refusal of one field, with its path.
  ApiError fail(const std::string& key, const std::string& rest) const;
  const std::string& prefix() const { return prefix_; }
  const nlohmann::json& raw() const { return json_; }

 private:
  const nlohmann::json* get(const std::string& key) const;
  nlohmann::json json_;
  std::string prefix_;
};

}  // namespace velmora::api
