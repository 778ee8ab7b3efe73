#pragma once
// Which organisation feature switch owns each route. A call of a route whose
// feature is not in effect for the caller's organisation is refused with 403
// FEATURE_DISABLED: pages hide what is switched off, but a page that could
// not load the switches still calls, and the Service must refuse.
#include <optional>
#include <string>
#include <vector>

namespace velmora::api {

struct FeatureRoute {
  const char* method;
  const char* pattern;  // as registered, e.g. "/approvals/:id/approve"
  const char* feature;  // a key of the feature catalogue
};

const std::vector<FeatureRoute>& featureRoutes();
// The feature owning a registered route, if any.
std::optional<std::string> featureOwning(const std::string& method, const std::string& pattern);

}  // namespace velmora::api
