#pragma once
// The job kinds a binary runs. registerJobKinds is defined once per
// executable: the product's adds the shipped kinds, a test build adds kinds
// of its own on top. Handlers reach the Service's settings (secrets,
// outside systems' addresses) through the config they are registered with.
#include "api/context.h"
#include "jobs/registry.h"

namespace velmora::jobs {

void registerShippedJobKinds(Registry& registry, const api::AppConfig& config);
void registerJobKinds(Registry& registry, const api::AppConfig& config);

}  // namespace velmora::jobs
