#pragma once

#include "lib/bridge/command_result.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/facilities.hpp"
#include "platform/platform.hpp"

#include <string_view>

namespace orvane_desktop_lib::bridge {

inline constexpr std::string_view kRefusedText = "the host bridge is not available to this page";

// Entry point for every message a page posts: checks who sent it, decodes the
// envelope {kind, name, args} and hands it to a command or a facility.
class Router {
 public:
  Router(const CommandTable& commands, const Facilities& facilities)
      : commands_(commands), facilities_(facilities) {}

  // `page_url` is the sending view's current URL; `message` the posted value
  // as JSON text.
  void handle(platform::AppWindow& window, std::string_view page_url, std::string_view message,
              const Reply& reply) const;

 private:
  const CommandTable& commands_;
  const Facilities& facilities_;
};

}  // namespace orvane_desktop_lib::bridge
