#include "sandbox/kinds.h"

namespace velmora::sandbox {

// Each outside system's sandbox adds itself here as it arrives.
void registerShippedSandboxKinds(Registry&) {}

}  // namespace velmora::sandbox
