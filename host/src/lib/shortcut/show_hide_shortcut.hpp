#pragma once

#include "lib/bridge/command_table.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <optional>
#include <string>

namespace orvane_desktop_lib::shortcut {

inline constexpr const char* kDefaultShortcut = "CommandOrControl+Shift+T";

// The one system-wide shortcut of the program: it shows and hides the
// popover. A change never leaves the person without a working shortcut.
class ShowHideShortcut {
 public:
  ShowHideShortcut(platform::GlobalShortcut& facility, std::function<void()> toggle_popover)
      : facility_(facility), toggle_popover_(std::move(toggle_popover)) {}

  // Parses and registers `accelerator` with the show/hide handler.
  platform::Failure register_show_hide_shortcut(const std::string& accelerator);

  // Parse first (a bad text changes nothing), unregister, register; when
  // that fails the previous shortcut is registered again.
  platform::Failure set_global_shortcut(const std::string& shortcut);

  const std::optional<platform::Accelerator>& current() const { return current_; }

 private:
  platform::Failure register_parsed(const platform::Accelerator& accelerator);

  platform::GlobalShortcut& facility_;
  std::function<void()> toggle_popover_;
  std::optional<platform::Accelerator> current_;
};

// Adds set_global_shortcut; `shortcut` answers the shortcut once it exists
// (it needs the display, which start-up opens after the commands are added).
void register_commands(bridge::CommandTable& table, std::function<ShowHideShortcut*()> shortcut);

}  // namespace orvane_desktop_lib::shortcut
