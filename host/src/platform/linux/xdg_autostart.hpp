#pragma once

#include "platform/platform.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::platform::linux_desktop {

// Quotes one argument for the Exec key of a desktop entry (quoting rules of
// the desktop entry format, then the escaping of its string values).
std::string desktop_exec_argument(std::string_view argument);

// Launch at login through the XDG autostart entry
// CONFIG_HOME/autostart/APP_ID.desktop, which every desktop session reads.
class XdgAutostart final : public LaunchAtLogin {
 public:
  XdgAutostart(std::filesystem::path config_home, std::string app_id, std::string product_name,
               std::string executable);

  // An entry that exists and is not switched off (Hidden=true, or GNOME's
  // X-GNOME-Autostart-enabled=false, which a session's settings write).
  std::variant<bool, std::string> is_enabled() override;
  // Writes the entry whole (a new file renamed into place).
  Failure enable() override;
  // Removes the entry; none there is fine.
  Failure disable() override;

  const std::filesystem::path& entry_path() const { return entry_; }

 private:
  std::filesystem::path entry_;
  std::string product_name_;
  std::string executable_;
};

}  // namespace orvane_desktop_lib::platform::linux_desktop
