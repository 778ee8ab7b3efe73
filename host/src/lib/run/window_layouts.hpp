#pragma once

#include "lib/config/build_config.hpp"

#include <optional>
#include <string>

namespace orvane_desktop_lib::startup {

struct Size {
  int width;
  int height;
};

// How one of the two app windows is made. Both show the embedded client's
// entry page and start hidden.
struct WindowLayout {
  std::string label;
  std::string title;
  Size size;
  std::optional<Size> min_size;
  bool decorated;
  bool resizable;
  bool always_on_top;
  bool skip_taskbar;
};

inline WindowLayout main_window_layout(const config::BuildConfig& config) {
  return {"main", config.product_name, {1280, 800}, Size{900, 600}, true, true, false, false};
}

// The tray-anchored panel: borderless, above other windows, out of the taskbar.
inline WindowLayout popover_window_layout(const config::BuildConfig& config) {
  return {"popover", config.product_name, {380, 560}, std::nullopt, false, false, true, true};
}

}  // namespace orvane_desktop_lib::startup
