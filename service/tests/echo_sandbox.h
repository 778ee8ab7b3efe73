#pragma once
// A sandbox kind only tests have: it answers every request with what it got
// and how many requests its own state has counted, so a test sees both the
// routing and that each sandbox keeps state of its own.
#include "sandbox/sandbox.h"

namespace velmora::testing {

std::unique_ptr<sandbox::Sandbox> makeEchoSandbox(const sandbox::SandboxSetup& setup);

}  // namespace velmora::testing
