/*
 * Places, shows and hides the popover window from the tray icon's last recorded position.
 * `record_tray_position` stores the point, and `toggle` and `position_once` look the window up by
 * name and move it at most once per presenter, using `popover_position`.
 */
#include "lib/tray/popover_presenter.hpp"

namespace orvane_desktop_lib::tray {

IconRect icon_rect_from_click(const platform::TrayClick& click) { return {click.x, click.y, 0, 0}; }

std::pair<int, int> popover_position(const IconRect& icon, std::pair<int, int> window_size) {
  auto [width, height] = window_size;
  // Example: a click at (800, 10) and a 300×400 window give x = 800 + 0 − 150 = 650 and above = 10
  // − 400 = −390. Since that is negative, y stays 10.
  int x = icon.x + icon.width / 2 - width / 2;
  int above = icon.y - height;
  return {x, above >= 0 ? above : icon.y};
}

void PopoverPresenter::position_once(platform::AppWindow& popover) {
  // The flag is set before the position is checked, so a call made before any click still uses up
  // the single placement.
  if (positioned_.exchange(true)) return;
  if (!tray_position_) return;
  auto [x, y] = popover_position(*tray_position_, popover.outer_size());
  popover.move_to(x, y);
}

void PopoverPresenter::position_once() {
  if (platform::AppWindow* popover = windows_.find("popover")) position_once(*popover);
}

void PopoverPresenter::toggle() {
  platform::AppWindow* popover = windows_.find("popover");
  if (popover == nullptr) return;
  if (popover->is_visible()) {
    popover->hide();
    return;
  }
  position_once(*popover);
  popover->show();
  popover->focus();
}

void PopoverPresenter::hide() {
  if (platform::AppWindow* popover = windows_.find("popover")) popover->hide();
}

}  // namespace orvane_desktop_lib::tray
