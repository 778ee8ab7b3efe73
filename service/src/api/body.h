#pragma once
// Typed, bounded reads of a JSON request body. Every failure is a 400 that
// names the field, so bad input never reaches storage.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  const nlohmann::json& raw() const { return json_; }

 private:
  const nlohmann::json* get(const std::string& key) const;
  nlohmann::json json_;
};

}  // namespace velmora::api
