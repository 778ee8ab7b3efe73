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

  void add(std::string name, Handler handler);
  bool contains(std::string_view name) const;

  // Runs the named command, or answers the unknown-command error.
  void dispatch(std::string_view name, const nlohmann::json& args, const Reply& reply) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace orvane_desktop_lib::bridge
