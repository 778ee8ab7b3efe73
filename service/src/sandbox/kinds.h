#pragma once
// The sandbox kinds a binary can start. registerSandboxKinds is defined once
// per executable: the product's adds the shipped kinds, a test build adds
// kinds of its own on top.
#include "sandbox/sandbox.h"

namespace velmora::sandbox {

void registerShippedSandboxKinds(Registry& registry);
void registerSandboxKinds(Registry& registry);

}  // namespace velmora::sandbox
