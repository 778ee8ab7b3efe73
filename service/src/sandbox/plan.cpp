/*
 * Checks --sandbox names against the registry and, for a demo start, adds every other known kind
 * on 127.0.0.1.
 */
#include "sandbox/plan.h"

#include <algorithm>

namespace velmora::sandbox {

std::optional<std::vector<SandboxAddress>> planSandboxes(const std::vector<SandboxAddress>& given, bool demo,
                                                         const Registry& kinds, std::string& error) {
  const auto known = kinds.names();
  for (const auto& s : given) {
    if (kinds.find(s.name)) continue;
    std::string list;
    // The first unknown name ends planning, and the error lists every known kind, e.g. "known: a,
    // b".
    for (const auto& name : known) list += (list.empty() ? "" : ", ") + name;
    error = "--sandbox: no sandbox is called \"" + s.name + "\" (" +
            (known.empty() ? std::string("this build has none") : "known: " + list) + ")";
    return std::nullopt;
  }
  // Given entries keep their order and come first; demo additions follow in the registry's sorted
  // order, with port 0 so the listener picks a free port.
  std::vector<SandboxAddress> plan = given;
  if (demo)
    for (const auto& name : known)
      if (std::none_of(given.begin(), given.end(), [&](const SandboxAddress& s) { return s.name == name; }))
        plan.push_back({name, "127.0.0.1", 0});
  return plan;
}

}  // namespace velmora::sandbox
