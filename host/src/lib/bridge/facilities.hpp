#pragma once

#include "lib/bridge/command_result.hpp"
#include "lib/config/build_config.hpp"
#include "lib/updater/update_facility.hpp"
#include "platform/platform.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace orvane_desktop_lib::bridge {

// The window-shell operations granted to the web client. They act on the
// window whose page sent the call. Global shortcuts are deliberately absent:
// the page changes its shortcut only through a host command.
class Facilities {
 public:
  // Without `launch_at_login` the autostart operations fail, without
  // `updates` the updater and restart operations.
  Facilities(const config::BuildConfig& config, platform::Opener& opener,
             platform::LaunchAtLogin* launch_at_login = nullptr, updater::UpdateFacility* updates = nullptr)
      : config_(config), opener_(opener), launch_at_login_(launch_at_login), updates_(updates) {}

  void run(std::string_view op, const nlohmann::json& args, platform::AppWindow& window, const Reply& reply) const;

 private:
  const config::BuildConfig& config_;
  platform::Opener& opener_;
  platform::LaunchAtLogin* launch_at_login_;
  updater::UpdateFacility* updates_;
};

}  // namespace orvane_desktop_lib::bridge
