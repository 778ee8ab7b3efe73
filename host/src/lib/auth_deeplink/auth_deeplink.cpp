/*
 * Wires native sign-in into the host. Deep links from launches become a callback event for every
 * window, and start_loopback lets a page open a one-shot server.
 */
#include "lib/auth_deeplink/auth_deeplink.hpp"

#include <cstdio>

namespace orvane_desktop_lib::auth_deeplink {

void emit_callback(platform::EventTransport& events, const SignInCallback& callback) {
  events.emit_to_all(std::string(kCallbackEvent), callback_payload(callback));
}

void register_receiver(startup::LaunchHandler& launches, platform::EventTransport& events) {
  // events is captured by reference, so it must outlive every launch that can still deliver a
  // link.
  launches.set_deep_link_receiver([&events](const std::string& url) {
    // Links carry sign-in codes: say that one came, never what it held.
    auto callback = callback_from_deep_link(url);
    std::fputs(callback ? "velmora-time: a sign-in link arrived\n"
                        : "velmora-time: a sign-in link arrived without a code or an error\n",
               stderr);
    if (callback) emit_callback(events, *callback);
  });
}

void register_commands(bridge::CommandTable& table, LoopbackServers& servers) {
  table.add("start_loopback", [&servers](const nlohmann::json&, const bridge::Reply& reply) {
    // start yields either the new port or an error text, and the error text becomes the command's
    // failure.
    auto started = servers.start();
    if (const auto* port = std::get_if<std::uint16_t>(&started)) {
      reply(bridge::ok(*port));
    } else {
      reply(bridge::fail(std::get<std::string>(started)));
    }
  });
}

}  // namespace orvane_desktop_lib::auth_deeplink
