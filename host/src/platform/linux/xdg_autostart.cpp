/*
 * Keeps the app's XDG autostart entry. It reads the entry to tell whether launch at login is on,
 * writes it through a temporary file renamed into place, and deletes it to switch it off.
 * desktop_exec_argument prepares the executable path for the entry's Exec key.
 */
#include "platform/linux/xdg_autostart.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace orvane_desktop_lib::platform::linux_desktop {

namespace fs = std::filesystem;

// Works in two passes: desktop-entry quoting, then string-value escaping. Example: the path a\b
// needs quotes and becomes "a\\b", then "a\\\\b". An empty argument becomes "". A % still doubles
// without quotes, so 50% gives 50%%.
std::string desktop_exec_argument(std::string_view argument) {
  bool needs_quotes = argument.empty();
  for (char c : argument) {
    if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) needs_quotes = true;
  }
  std::string quoted;
  for (char c : argument) {
    if (c == '%') {
      quoted += "%%";  // field codes start with %
    } else if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) {
      quoted += '\\';
      quoted += c;
    } else {
      quoted += c;
    }
  }
  if (needs_quotes) quoted = "\"" + quoted + "\"";
  // The value itself is a desktop-entry string, where a backslash is escaped.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

XdgAutostart::XdgAutostart(fs::path config_home, std::string app_id, std::string product_name, std::string executable)
    : entry_(config_home / "autostart" / (app_id + ".desktop")),
      product_name_(std::move(product_name)),
      executable_(std::move(executable)) {}

// A failed check or open becomes an error text, while a missing entry is false. Lines must match
// exactly, so Hidden = true written with spaces does not count.
std::variant<bool, std::string> XdgAutostart::is_enabled() {
  std::error_code error;
  if (!fs::exists(entry_, error)) {
    if (error) return "could not read " + entry_.string() + ": " + error.message();
    return false;
  }
  std::ifstream in(entry_);
  if (!in) return "could not read " + entry_.string();
  std::string line;
  while (std::getline(in, line)) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

Failure XdgAutostart::enable() {
  std::error_code error;
  fs::create_directories(entry_.parent_path(), error);
  if (error) return "could not create " + entry_.parent_path().string() + ": " + error.message();
  fs::path temporary = entry_;
  temporary += ".new";
  {
    // The block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << product_name_ << "\n"
        << "Exec=" << desktop_exec_argument(executable_) << "\n"
        << "Terminal=false\n"
        << "NoDisplay=true\n"
        << "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    if (!out) return "could not write " + temporary.string();
  }
  // Renaming over an existing entry replaces it, so enabling twice rewrites the entry rather than
  // failing.
  fs::rename(temporary, entry_, error);
  if (error) {
    // The temporary file is deleted so that no .new file is left beside the entry.
    fs::remove(temporary, error);
    return "could not write " + entry_.string() + ": " + error.message();
  }
  return std::nullopt;
}

Failure XdgAutostart::disable() {
  std::error_code error;
  fs::remove(entry_, error);
  if (error) return "could not remove " + entry_.string() + ": " + error.message();
  return std::nullopt;
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
