// The sandbox kinds of the Service's test build: the shipped ones and "echo".
#include "echo_sandbox.h"
#include "sandbox/kinds.h"

namespace velmora::sandbox {

void registerSandboxKinds(Registry& registry) {
  registerShippedSandboxKinds(registry);
  registry.add("echo", testing::makeEchoSandbox);
}

}  // namespace velmora::sandbox
