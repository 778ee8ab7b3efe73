/*
 * The product build registers only the shipped sandbox kinds.
 */
#include "sandbox/kinds.h"

namespace velmora::sandbox {

void registerSandboxKinds(Registry& registry) { registerShippedSandboxKinds(registry); }

}  // namespace velmora::sandbox
