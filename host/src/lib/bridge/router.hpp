#pragma once

#include "lib/bridge/command_result.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/facilities.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace orvane_desktop_lib::bridge {

inline constexpr std::string_view kRefusedText = "the host bridge is not available to this page";

// Entry point for every message a page posts: checks who sent it, decodes the
// envelope {kind, name, args} and hands it to a command or a facility, or
// (kind "listen", args {listening}) notes that the page started or stopped
// listening to the event `name`.
class Router {
 public:
  using ListenSink = std::function<void(std::string_view window, const std::string& event, bool listening)>;

  Router(const CommandTable& commands, const Facilities& facilities, ListenSink on_listen = {})
      : commands_(commands), facilities_(facilities), on_listen_(std::move(on_listen)) {}

  // `page_url` is the sending view's current URL; `message` the posted value
  // as JSON text.
  void handle(platform::AppWindow& window, std::string_view page_url, std::string_view message,
              const Reply& reply) const;

 private:
  const CommandTable& commands_;
  const Facilities& facilities_;
  ListenSink on_listen_;
};

}  // namespace orvane_desktop_lib::bridge
