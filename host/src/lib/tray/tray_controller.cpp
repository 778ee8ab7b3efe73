/*
 * Drives the tray icon from the timer mirror and turns its clicks and menu choices into actions.
 * `build` connects the handlers and publishes the first title, tooltip, image and menu. After
 * that, `refresh` and `rebuild_menu` are called again whenever the mirror changes. Each read takes
 * a locked copy of the state, so the lock is never held during a tray call. Left clicks go through
 * a timed double-click check: a single click toggles the popover after a delay, and a double click
 * asks the popover's page to resume the latest timer.
 */
#include "lib/tray/tray_controller.hpp"

#include "lib/tray/tray_text.hpp"

#include <cstdio>

namespace orvane_desktop_lib::tray {

void TrayController::build() {
  parts_.tray.on_menu_item([this](const std::string& id) { on_menu_item(id); });
  parts_.tray.on_click([this](const platform::TrayClick& click) { on_click(click); });
  refresh();
  rebuild_menu();
}

void TrayController::refresh() {
  // The copy is taken under the lock; no tray call happens while it is held.
  timer::TimerState state = parts_.timer.read();
  std::optional<std::string> title = title_for(state, parts_.clock.now());
  parts_.tray.set_title(title.value_or(""));
  parts_.tray.set_tooltip(tooltip_for(product_name(parts_.config), title));
  // `wanted` encodes the state as 1 for idle and 2 for recording, matching `icon_state`. Its
  // starting value of 0 forces the first refresh to set the image.
  int wanted = state.recording ? 2 : 1;
  // The image is set only when the state changes. The new state is stored only if `set_image`
  // succeeds, so a failed attempt is retried on the next refresh.
  if (icon_state_.load() != wanted && parts_.tray.set_image()) icon_state_.store(wanted);
}

void TrayController::rebuild_menu() {
  parts_.tray.set_menu(build_menu(parts_.timer.read(), product_name(parts_.config)));
}

void TrayController::on_menu_item(const std::string& id) {
  if (id == kOpenId) {
    std::string url = open_url(parts_.config);
    if (auto failure = parts_.opener.open_url(url)) {
      std::fprintf(stderr, "failed to open %s: %s\n", url.c_str(), failure->c_str());
    }
  } else if (id == kQuitId) {
    parts_.quit();
  } else if (id == kToggleTimerId) {
    parts_.events.emit_to_popover("tray-toggle-timer");
  } else if (id.size() >= kRecentPrefix.size() && id.starts_with(kRecentPrefix)) {
    parts_.events.emit_to_popover("tray-resume-recent", id.substr(kRecentPrefix.size()));
  }
}

void TrayController::on_click(const platform::TrayClick& click) {
  // The position is recorded for every button, so even a right click updates where the popover
  // will later be placed.
  parts_.popover.record_tray_position(icon_rect_from_click(click));
  if (click.button != platform::TrayButton::left) return;

  auto now = parts_.clock.now();
  std::lock_guard<std::mutex> guard(click_lock_);
  // A first click, or one more than 400 ms after the previous one, starts a new window and
  // schedules a delayed toggle. The toggle is tagged with a generation number so a later click can
  // cancel it.
  if (!last_click_ || now - *last_click_ > kDoubleClickWindow) {
    last_click_ = now;
    std::uint64_t generation = ++click_generation_;
    parts_.scheduler.after(kDoubleClickWindow, [this, generation] {
      // A later click superseded this one.
      if (click_generation_.load() == generation) parts_.popover.toggle();
    });
    return;
  }
  // A second click within the window moves the generation on, so the pending toggle does nothing.
  // Clearing `last_click_` makes a third click start a fresh window instead of counting as another
  // double click.
  ++click_generation_;
  last_click_.reset();
  parts_.popover.hide();
  parts_.events.emit_to_popover("tray-resume-latest");
}

}  // namespace orvane_desktop_lib::tray
