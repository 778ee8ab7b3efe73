#pragma once

#include "lib/bridge/command_table.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::visibility {

enum class Mode { taskbar, system_tray, both };

inline constexpr const char* kInvalidModeError = "visibility mode must be taskbar, system_tray, or both";
inline constexpr const char* kNoTrayError = "tray icon is not initialized";

// Exact, lower-case names only.
std::optional<Mode> parse_mode(std::string_view text);

// Where the program shows itself. Linux desktops have no dock and no
// activation policy; the nearest honest meaning is the task list (taskbar,
// window switcher): "system_tray" keeps both windows out of it, as an
// accessory program that lives in the tray; "taskbar" and "both" list them.
// "taskbar" hides the tray icon. `tray` is null until the icon exists.
platform::Failure apply_mode(Mode mode, platform::Tray* tray, platform::WindowShell* windows);

// Adds set_visibility_mode; `tray` and `windows` answer what exists so far.
void register_commands(bridge::CommandTable& table, std::function<platform::Tray*()> tray,
                       std::function<platform::WindowShell*()> windows);

}  // namespace orvane_desktop_lib::visibility
