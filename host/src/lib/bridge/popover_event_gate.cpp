/*
 * Holds popover-only events in a bounded queue until the popover page listens to their name, then
 * releases them. Router listen messages feed listening, and page loads feed page_started. One
 * mutex covers emit, release and reset, so held, released and new events reach the windows'
 * transport in the order they came.
 */
#include "lib/bridge/popover_event_gate.hpp"

#include <utility>

namespace orvane_desktop_lib::bridge {

namespace {
constexpr std::string_view kPopover = "popover";
}

// The lock is held while passing events on, so a flush and a new event
// cannot overtake each other; the windows' transport only queues them.
void PopoverEventGate::emit(platform::EventTarget target, std::string event, nlohmann::json payload) {
  std::lock_guard<std::mutex> guard(lock_);
  if (target == platform::EventTarget::popover_only && !listened_.contains(event)) {
    // When the queue is full, the oldest held event is dropped, so it keeps the newest kMaxHeld
    // (32) events.
    if (held_.size() == kMaxHeld) held_.pop_front();
    held_.push_back({std::move(event), std::move(payload)});
    return;
  }
  windows_.emit(target, std::move(event), std::move(payload));
}

void PopoverEventGate::listening(std::string_view window, const std::string& event, bool listening) {
  if (window != kPopover) return;
  std::lock_guard<std::mutex> guard(lock_);
  if (!listening) {
    // After a stop, later popover-only events of that name are held again.
    listened_.erase(event);
    return;
  }
  listened_.insert(event);
  // The queue is walked in arrival order and each match is erased as it goes, so matches leave
  // oldest first and the other events keep their places.
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->event != event) {
      ++it;
      continue;
    }
    windows_.emit(platform::EventTarget::popover_only, std::move(it->event), std::move(it->payload));
    it = held_.erase(it);
  }
}

void PopoverEventGate::page_started(std::string_view window) {
  if (window != kPopover) return;
  std::lock_guard<std::mutex> guard(lock_);
  // Held events stay and only the names are forgotten, so events sent during a reload wait for the
  // new page to subscribe.
  listened_.clear();
}

std::size_t PopoverEventGate::held() const {
  std::lock_guard<std::mutex> guard(lock_);
  return held_.size();
}

}  // namespace orvane_desktop_lib::bridge
