#pragma once

#include "platform/platform.hpp"

#include <atomic>
#include <optional>
#include <utility>

namespace orvane_desktop_lib::tray {

// The tray icon's place on the screen, in physical pixels.
struct IconRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const IconRect&) const = default;
};

// Tray hosts report where a click happened, not where the icon is. The
// point is taken as an icon of no size, so the popover's centre lines up
// with the pointer and its bottom edge sits on the click (or, near the top
// of the screen, its top edge does and the window manager keeps it off the
// panel).
IconRect icon_rect_from_click(const platform::TrayClick& click);

// Where the popover goes for an icon: centred on it, above it when there is
// room, else from its top down. Halves round toward zero.
std::pair<int, int> popover_position(const IconRect& icon, std::pair<int, int> window_size);

// Shows, hides and places the popover window. The tray click, the global
// shortcut and a second launch all go through here, on the main thread.
class PopoverPresenter {
 public:
  explicit PopoverPresenter(platform::WindowShell& windows) : windows_(windows) {}

  void record_tray_position(const IconRect& icon) { tray_position_ = icon; }

  // Places the popover under the tray icon the first time only; later it
  // stays wherever it was left. Without a known icon position the window
  // stays where the system put it (and is never placed afterwards).
  void position_once(platform::AppWindow& popover);
  void position_once();

  // Hides a shown popover; otherwise places it once, shows and focuses it.
  void toggle();
  void hide();

  bool has_been_positioned() const { return positioned_.load(); }

 private:
  platform::WindowShell& windows_;
  std::optional<IconRect> tray_position_;
  std::atomic<bool> positioned_{false};
};

}  // namespace orvane_desktop_lib::tray
