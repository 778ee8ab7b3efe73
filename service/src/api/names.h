#pragma once
// Names people give records (activities, entry types, templates): trimmed,
// then 1 to 255 characters, counted as characters rather than bytes.
#include <string>

#include "api/body.h"
#include "util/fold.h"

namespace velmora::api {

inline constexpr std::size_t kRecordNameMax = 255;

inline std::string requiredName(const Body& body, const std::string& key) {
  // Generous before trimming: surrounding spaces do not count.
  auto f = body.string(key, 4 * kRecordNameMax);
  const std::string name = f.value ? trimmed(*f.value) : "";
  if (name.empty()) throw body.fail(key, " is required");
  if (codePointCount(name) > kRecordNameMax) throw body.fail(key, " must be at most 255 characters");
  return name;
}

}  // namespace velmora::api
