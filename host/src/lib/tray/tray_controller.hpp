#pragma once

#include "lib/config/build_config.hpp"
#include "lib/timer/timer_state.hpp"
#include "lib/tray/popover_presenter.hpp"
#include "platform/platform.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace orvane_desktop_lib::tray {

// A second left click within this time of the first is a double click.
inline constexpr std::chrono::milliseconds kDoubleClickWindow{400};

// Everything the tray icon "main" does: its title, tooltip, image and menu
// from the timer mirror, the menu choices and the clicks on the icon. Every
// method runs on the main thread; the ticker reaches `refresh` through it.
class TrayController {
 public:
  struct Parts {
    platform::Tray& tray;
    timer::TimerShared& timer;
    PopoverPresenter& popover;
    platform::EventTransport& events;
    platform::Opener& opener;
    const platform::Clock& clock;
    platform::Scheduler& scheduler;
    const config::BuildConfig& config;
    std::function<void()> quit;
  };

  explicit TrayController(Parts parts) : parts_(std::move(parts)) {}

  // Connects the icon's handlers and publishes title, tooltip, image and menu.
  void build();
  void refresh();
  void rebuild_menu();

  void on_menu_item(const std::string& id);
  void on_click(const platform::TrayClick& click);

  // The recording state last shown by the icon: 0 never, 1 idle, 2 recording.
  int icon_state() const { return icon_state_.load(); }

 private:
  Parts parts_;
  std::atomic<int> icon_state_{0};
  std::mutex click_lock_;
  std::optional<std::chrono::steady_clock::time_point> last_click_;
  std::atomic<std::uint64_t> click_generation_{0};
};

}  // namespace orvane_desktop_lib::tray
