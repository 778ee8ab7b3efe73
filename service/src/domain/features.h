#pragma once
// The feature catalogue and the rule that a feature is in effect only when it
// is switched on and everything it depends on is in effect.
#include <map>
#include <string>
#include <vector>

namespace velmora {

struct FeatureDefinition {
  std::string key, label, category, description;
  std::vector<std::string> dependsOn;
};

struct FeatureState {
  bool enabled = false;     // in effect
  bool visible = true;
  bool orgEnabled = false;  // the organisation's own switch
  std::vector<std::string> blockedBy;
};

const std::vector<FeatureDefinition>& featureCatalogue();
bool isKnownFeature(const std::string& key);
// Switches missing from the map count as on.
std::map<std::string, FeatureState> resolveFeatures(const std::map<std::string, bool>& switches);

}  // namespace velmora
