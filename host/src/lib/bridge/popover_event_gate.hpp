#pragma once

#include "platform/platform.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::bridge {

// Events meant for the popover wait until its page listens to them. The page
// loads while the host starts and subscribes only once it knows the timer and
// the favourites, and an event sent while nobody listens is gone: a tray
// choice made in that moment would be lost. Events for all windows pass
// straight through. Callable from any thread.
class PopoverEventGate final : public platform::EventTransport {
 public:
  // A page that never comes up must not make the host hoard tray clicks.
  static constexpr std::size_t kMaxHeld = 32;

  explicit PopoverEventGate(platform::EventTransport& windows) : windows_(windows) {}

  void emit(platform::EventTarget target, std::string event, nlohmann::json payload) override;

  // The page of `window` started or stopped listening to `event`; starting
  // hands it the held events of that name, oldest first.
  void listening(std::string_view window, const std::string& event, bool listening);
  // The page of `window` began loading anew: its listeners went with the old page.
  void page_started(std::string_view window);

  std::size_t held() const;

 private:
  struct Held {
    std::string event;
    nlohmann::json payload;
  };

  platform::EventTransport& windows_;
  mutable std::mutex lock_;
  std::set<std::string, std::less<>> listened_;
  std::deque<Held> held_;
};

}  // namespace orvane_desktop_lib::bridge
