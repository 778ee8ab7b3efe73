/*
 * Backs the frontend_ready command: it raises the shared ready flag that the start-up watchdog
 * reads from its own thread.
 */
#include "lib/self_heal/frontend_health.hpp"

#include <cstdio>

namespace orvane_desktop_lib::self_heal {

void register_commands(bridge::CommandTable& table, FrontendHealth& health) {
  table.add("frontend_ready", [&health](const nlohmann::json&, const bridge::Reply& reply) {
    // exchange returns the old value, so only the first report writes the diagnostic line.
    if (!health.ready.exchange(true)) std::fputs("[self-heal] web client reported ready\n", stderr);
    reply(bridge::ok());
  });
}

}  // namespace orvane_desktop_lib::self_heal
