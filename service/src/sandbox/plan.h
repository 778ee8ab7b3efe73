#pragma once
// Which sandboxes a start brings up: those named with --sandbox, and with
// --demo every other kind this binary has, on a free loopback port.
#include <optional>
#include <string>
#include <vector>

#include "config.h"
#include "sandbox/sandbox.h"

namespace velmora::sandbox {

// The sandboxes to start in a stable order, or nullopt with `error` naming an
// unknown kind and the known ones.
std::optional<std::vector<SandboxAddress>> planSandboxes(const std::vector<SandboxAddress>& given, bool demo,
                                                         const Registry& kinds, std::string& error);

}  // namespace velmora::sandbox
