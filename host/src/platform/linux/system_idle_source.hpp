#pragma once

#include "platform/platform.hpp"

#include <string>
#include <utility>

typedef struct _XDisplay Display;

namespace orvane_desktop_lib::platform::linux_desktop {

// The person's input idle time. GNOME's idle monitor on the session bus
// answers first when it is there (the only source in a Wayland session);
// otherwise the X screen-saver extension, on a display connection of this
// object's own (Xlib connections are not shared across threads, and the idle
// watcher asks from its thread). Nothing when neither can be reached.
class SystemIdleSource final : public IdleSource {
 public:
  // `bus_address` names the bus to ask GNOME's monitor on; empty for the
  // session bus.
  explicit SystemIdleSource(std::string bus_address = {}) : bus_address_(std::move(bus_address)) {}
  ~SystemIdleSource() override;
  SystemIdleSource(const SystemIdleSource&) = delete;
  SystemIdleSource& operator=(const SystemIdleSource&) = delete;

  std::optional<std::chrono::seconds> idle_time() override;

  // The two sources on their own, for tests.
  std::optional<std::chrono::milliseconds> from_gnome_idle_monitor();
  std::optional<std::chrono::milliseconds> from_x_screen_saver();

 private:
  std::string bus_address_;
  Display* display_ = nullptr;
  bool display_tried_ = false;
};

}  // namespace orvane_desktop_lib::platform::linux_desktop
