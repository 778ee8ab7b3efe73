#include "jobs/kinds.h"

namespace velmora::jobs {

// Each feature that works in the background adds its kinds here.
void registerShippedJobKinds(Registry&, const api::AppConfig&) {}

}  // namespace velmora::jobs
