#pragma once

// Native sign-in's two receivers: deep links of the program's URL scheme that
// launches bring, and the one-shot loopback servers of `start_loopback`. Both
// only turn a code or an error into "native-auth-callback" for every window.

#include "lib/auth_deeplink/loopback_server.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/run/launch_handler.hpp"
#include "platform/platform.hpp"

namespace orvane_desktop_lib::auth_deeplink {

// Sends a callback to every window.
void emit_callback(platform::EventTransport& events, const SignInCallback& callback);

// Subscribes to the deep links of every launch (the program's own and each
// second launch). A link with neither a code nor an error sends nothing.
// ("register" itself is a reserved word in C++.)
void register_receiver(startup::LaunchHandler& launches, platform::EventTransport& events);

// `start_loopback`: a new one-shot server; answers its port.
void register_commands(bridge::CommandTable& table, LoopbackServers& servers);

}  // namespace orvane_desktop_lib::auth_deeplink
