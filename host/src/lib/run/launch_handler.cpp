#include "lib/run/launch_handler.hpp"

#include "lib/auth_deeplink/deep_link.hpp"

#include <cstdio>

namespace orvane_desktop_lib::startup {

void LaunchHandler::on_launch(const std::vector<std::string>& arguments) {
  for (const auto& link : auth_deeplink::deep_links_among(arguments)) {
    if (deep_link_receiver_) {
      deep_link_receiver_(link);
    } else {
      // The URL may carry a sign-in code: never write it out.
      std::fputs("velmora-time: a sign-in link arrived but sign-in is not available yet\n", stderr);
    }
  }
  // The first launch the primary instance sees is its own start; every
  // later one is a second launch forwarded by the session bus.
  if (!own_launch_seen_) {
    own_launch_seen_ = true;
    return;
  }
  platform::AppWindow* popover = windows_.find("popover");
  if (popover == nullptr) return;
  if (popover_placer_) popover_placer_(*popover);
  popover->show();
  popover->focus();
}

}  // namespace orvane_desktop_lib::startup
