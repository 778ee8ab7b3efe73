/*
 * The product build registers only the shipped job kinds, nothing of its own.
 */
#include "jobs/kinds.h"

namespace velmora::jobs {

void registerJobKinds(Registry& registry, const api::AppConfig& config) { registerShippedJobKinds(registry, config); }

}  // namespace velmora::jobs
