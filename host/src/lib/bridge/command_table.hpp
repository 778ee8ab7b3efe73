#pragma once

#include "lib/bridge/command_result.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::bridge {

// The host's own commands by name. Each module adds its rows at start-up; a
// handler decodes its arguments first and answers through the reply once.
class CommandTable {
 public:
  using Handler = std::function<void(const nlohmann::json& args, const Reply& reply)>;
  // For the few commands whose effect depends on which window's page sent
  // them (the label of that window, e.g. "popover").
  using WindowHandler = std::function<void(std::string_view window, const nlohmann::json& args, const Reply& reply)>;

  void add(std::string name, Handler handler);
  void add_from_window(std::string name, WindowHandler handler);
  bool contains(std::string_view name) const;

  // Runs the named command sent by the page of `window`, or answers the
  // unknown-command error.
  void dispatch(std::string_view name, const nlohmann::json& args, const Reply& reply,
                std::string_view window = {}) const;

 private:
  std::map<std::string, WindowHandler, std::less<>> handlers_;
};

}  // namespace orvane_desktop_lib::bridge
