/*
 * Reads a parsed JSON request object field by field, turning each wrong type, bad range or unknown
 * key into an invalid-field error that names the field by its dotted path. parse builds the root
 * Body, and object and objectList build child Bodies whose prefix_ grows by key and index, so a
 * failure deep inside reads like "phases.2.budget". The optional readers return a Field that
 * separates absent (present false) from null (present true, no value). Each required reader calls
 * its optional twin and refuses when no value comes back, so absent and null both count as
 * missing. uuid, date and enumeration build on string and so inherit its NUL and length checks.
 */
#include "api/body.h"

#include <algorithm>

#include "api/error.h"
#include "util/crypto.h"
#include "util/dates.h"

namespace velmora::api {

namespace {
// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" is two bytes and counts
// once. Malformed sequences are counted the same way, without any check.
std::size_t utf8Length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string joined(const std::vector<std::string>& values) {
  std::string out;
  // Puts ", " before every value after the first, so {"a","b"} gives "a, b" and an empty list
  // gives "".
  for (const auto& v : values) out += (out.empty() ? "" : ", ") + v;
  return out;
}
}  // namespace

ApiError Body::fail(const std::string& key, const std::string& rest) const {
  // The field path is prefix_ plus key, used both as the field name and to start the message. With
  // prefix "phases.2.", key "name" and rest " is required", the message is "phases.2.name is
  // required".
  return invalidField(prefix_ + key, prefix_ + key + rest);
}

void Body::allowOnly(const std::vector<std::string>& keys) const {
  for (const auto& [key, value] : json_.items()) {
    (void)value;
    // Throws on the first key that is not in the list, in the object's iteration order, and names
    // it with this Body's prefix.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) throw fail(key, " is not a known field");
  }
}

std::optional<Body> Body::object(const std::string& key) const {
  const auto* v = get(key);
  // Absent and explicit null read the same here, unlike the Field readers, which tell them apart.
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_object()) throw fail(key, " must be an object");
  // The child prefix ends in a dot, so the child's own fail calls append the next key directly.
  return Body(*v, prefix_ + key + ".");
}

std::vector<Body> Body::objectList(const std::string& key, std::size_t maxItems, const std::string& tooMany) const {
  const auto* v = get(key);
  std::vector<Body> out;
  if (!v || v->is_null()) return out;
  if (!v->is_array()) throw fail(key, " must be a list");
  // The caller's tooMany text is the whole message, with no field path in front, unlike fail.
  if (v->size() > maxItems) throw invalidField(prefix_ + key, tooMany);
  for (std::size_t i = 0; i < v->size(); ++i) {
    const auto& item = (*v)[i];
    // The index goes into the path so the error names the item, such as "phases.2". itemKey leaves
    // out prefix_ because fail adds it.
    const std::string itemKey = key + "." + std::to_string(i);
    if (!item.is_object()) throw fail(itemKey, " must be an object");
    out.emplace_back(item, prefix_ + itemKey + ".");
  }
  return out;
}

Field<double> Body::number(const std::string& key, double min, double max) const {
  Field<double> f;
  const auto* v = get(key);
  if (!v) return f;
  f.present = true;
  if (v->is_null()) return f;
  if (!v->is_number()) throw fail(key, " must be a number");
  const double d = v->get<double>();
  // Both bounds are inclusive. The negated form also refuses any value for which both comparisons
  // are false.
  if (!(d >= min && d <= max))
    throw fail(key, " must be between " + std::to_string(static_cast<long long>(min)) + " and " +
                        std::to_string(static_cast<long long>(max)));
  f.value = d;
  return f;
}

Body Body::parse(std::string_view text, bool allowEmpty) {
  // Empty or whitespace-only text counts as empty. With allowEmpty it becomes {}; otherwise it
  // gets the same error as a non-object body.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    if (allowEmpty) return Body(nlohmann::json::object());
    throw badRequest("Request body must be a JSON object");
  }
  // Parses with no callback and exceptions off, so malformed text yields a discarded value instead
  // of throwing.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) throw badRequest("Request body is not valid JSON", "INVALID_JSON");
  if (!parsed.is_object()) throw badRequest("Request body must be a JSON object");
  return Body(std::move(parsed));
}

const nlohmann::json* Body::get(const std::string& key) const {
  auto it = json_.find(key);
  // The pointer points into json_ and is valid only while this Body lives.
  return it == json_.end() ? nullptr : &*it;
}

// Also true for a key whose value is null.
bool Body::has(const std::string& key) const { return get(key) != nullptr; }

Field<std::string> Body::string(const std::string& key, std::size_t maxLen) const {
  Field<std::string> f;
  const auto* v = get(key);
  if (!v) return f;
  f.present = true;
  if (v->is_null()) return f;
  if (!v->is_string()) throw fail(key, " must be a string");
  std::string s = v->get<std::string>();
  // JSON can carry \u0000, which PostgreSQL cannot store in text.
  if (s.find('\0') != std::string::npos) throw fail(key, " must not contain a NUL character");
  // The limit is in code points, not bytes, so maxLen 10 allows ten multibyte characters.
  if (utf8Length(s) > maxLen)
    throw fail(key, " must be at most " + std::to_string(maxLen) + " characters");
  f.value = std::move(s);
  return f;
}

std::string Body::requiredString(const std::string& key, std::size_t maxLen) const {
  auto f = string(key, maxLen);
  // Absent and null both leave value empty, so both count as missing.
  if (!f.value) throw fail(key, " is required");
  return *f.value;
}

Field<std::string> Body::uuid(const std::string& key) const {
  const auto* v = get(key);
  // Checked before string() so that a non-string gets the UUID message instead of " must be a
  // string".
  if (v && !v->is_null() && !v->is_string()) throw fail(key, " must be a UUID string");
  // A hyphenated UUID is 36 characters, so longer text fails on length before the format check.
  auto f = string(key, 36);
  // present stays true after the reset, so a PATCH can tell an emptied picker from an absent
  // field.
  if (f.value && f.value->empty()) {
    f.value.reset();  // an empty picker value means "none"
  } else if (f.value && !isUuid(*f.value)) {
    throw fail(key, " must be a UUID");
  }
  return f;
}

std::string Body::requiredUuid(const std::string& key) const {
  auto f = uuid(key);
  // An empty string also counts as missing, since uuid turns it into no value.
  if (!f.value) throw fail(key, " is required");
  return *f.value;
}

Field<std::string> Body::date(const std::string& key) const {
  const auto* v = get(key);
  if (v && !v->is_null() && !v->is_string()) throw fail(key, " must be a date string");
  // Any string longer than 10 code points fails as too long before parseDate sees it.
  auto f = string(key, 10);
  if (f.value && !parseDate(*f.value)) throw fail(key, " must be a date (YYYY-MM-DD)");
  return f;
}

std::string Body::requiredDate(const std::string& key) const {
  auto f = date(key);
  if (!f.value) throw fail(key, " is required");
  return *f.value;
}

Field<std::int64_t> Body::integer(const std::string& key, std::int64_t min, std::int64_t max) const {
  Field<std::int64_t> f;
  const auto* v = get(key);
  if (!v) return f;
  f.present = true;
  if (v->is_null()) return f;
  std::int64_t n = 0;
  if (v->is_number_integer()) {
    // Unsigned values above max are refused before get<std::int64_t>, so values beyond the signed
    // range never reach that conversion.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(max))
      throw fail(key, " must be at most " + std::to_string(max));
    n = v->get<std::int64_t>();
  } else if (v->is_number_float()) {
    // A float counts only with no fractional part and within ±9e15. 3.0 becomes 3, while 3.5
    // truncates to 3, differs from 3.5 and is refused.
    const double d = v->get<double>();
    // Range first: converting an infinite or huge value would be undefined.
    if (!(d >= -9e15 && d <= 9e15) || d != static_cast<double>(static_cast<std::int64_t>(d)))
      throw fail(key, " must be a whole number");
    n = static_cast<std::int64_t>(d);
  } else {
    throw fail(key, " must be an integer");
  }
  // The range is checked after conversion and is inclusive at both ends.
  if (n < min) throw fail(key, " must be at least " + std::to_string(min));
  if (n > max) throw fail(key, " must be at most " + std::to_string(max));
  f.value = n;
  return f;
}

std::int64_t Body::requiredInt(const std::string& key, std::int64_t min, std::int64_t max) const {
  auto f = integer(key, min, max);
  if (!f.value) throw fail(key, " is required");
  return *f.value;
}

Field<bool> Body::boolean(const std::string& key) const {
  Field<bool> f;
  const auto* v = get(key);
  if (!v) return f;
  f.present = true;
  if (v->is_null()) return f;
  // Only JSON true and false pass; the string "true" or the number 1 is refused.
  if (!v->is_boolean()) throw fail(key, " must be true or false");
  f.value = v->get<bool>();
  return f;
}

Field<std::string> Body::enumeration(const std::string& key,
                                     const std::vector<std::string>& allowed) const {
  // Caps the text at 64 code points before matching. The match is exact and case-sensitive.
  auto f = string(key, 64);
  if (f.value) {
    bool ok = false;
    for (const auto& a : allowed) ok = ok || a == *f.value;
    // The message lists every allowed value, such as " must be one of: a, b".
    if (!ok) throw fail(key, " must be one of: " + joined(allowed));
  }
  return f;
}

std::string Body::requiredEnum(const std::string& key, const std::vector<std::string>& allowed) const {
  auto f = enumeration(key, allowed);
  if (!f.value) throw fail(key, " is required");
  return *f.value;
}

std::vector<std::string> Body::uuidList(const std::string& key, std::size_t maxItems) const {
  const auto* v = get(key);
  // Unlike the other readers, absence is refused outright. Null is not an array, so it gets " must
  // be a list".
  if (!v) throw fail(key, " is required");
  if (!v->is_array()) throw fail(key, " must be a list");
  if (v->size() > maxItems)
    throw fail(key, " must have at most " + std::to_string(maxItems) + " items");
  std::vector<std::string> out;
  for (const auto& item : *v) {
    // One bad item refuses the whole list, and the message does not name its index. Duplicate ids
    // are kept.
    if (!item.is_string() || !isUuid(item.get<std::string>()))
      throw fail(key, " must be a list of UUIDs");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace velmora::api
