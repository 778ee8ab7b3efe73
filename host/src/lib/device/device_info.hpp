#pragma once

#include "lib/bridge/command_table.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::device {

// Where the device facts come from; tests put in stand-ins.
struct DeviceSources {
  std::function<std::optional<std::string>()> pretty_hostname;
  std::function<std::optional<std::string>()> hostname;
  // The text of the os-release file, nothing when none can be read.
  std::function<std::optional<std::string>()> os_release;
  std::string architecture;
};

// Assignments of an os-release style file (also /etc/machine-info): KEY=value
// lines, values optionally in single or double quotes, with backslash escapes
// inside double quotes. Comments and malformed lines are skipped.
std::map<std::string, std::string> parse_env_file(std::string_view text);

// The answer of native_device_info: {machineName, osName, osVersion,
// architecture}. Never fails: missing facts fall back.
nlohmann::json device_info(const DeviceSources& sources);

// The sources of this machine: PRETTY_HOSTNAME from /etc/machine-info, the
// output of /bin/hostname, /etc/os-release (or /usr/lib/os-release), and the
// architecture the program was built for.
DeviceSources system_sources();

// Adds native_device_info.
void register_commands(bridge::CommandTable& table, DeviceSources sources);

}  // namespace orvane_desktop_lib::device
