#pragma once

#include "platform/platform.hpp"

#include <functional>
#include <string>
#include <vector>

namespace orvane_desktop_lib::startup {

// What the running process does with each launch of the program: its own
// start, and every later launch the single-instance facility forwards.
class LaunchHandler {
 public:
  using DeepLinkReceiver = std::function<void(const std::string& url)>;
  using PopoverPlacer = std::function<void(platform::AppWindow& popover)>;

  explicit LaunchHandler(platform::WindowShell& windows) : windows_(windows) {}

  // Where "velmoratime:" URLs among a launch's arguments go (the sign-in flow).
  void set_deep_link_receiver(DeepLinkReceiver receiver) { deep_link_receiver_ = std::move(receiver); }
  // Places the popover before a second launch shows it (the tray's job).
  void set_popover_placer(PopoverPlacer placer) { popover_placer_ = std::move(placer); }

  void on_launch(const std::vector<std::string>& arguments);

 private:
  platform::WindowShell& windows_;
  DeepLinkReceiver deep_link_receiver_;
  PopoverPlacer popover_placer_;
  bool own_launch_seen_ = false;
};

}  // namespace orvane_desktop_lib::startup
