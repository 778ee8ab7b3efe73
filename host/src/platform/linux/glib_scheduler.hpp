#pragma once

#include "platform/platform.hpp"

namespace orvane_desktop_lib::platform::linux_desktop {

// Delayed work on the main loop's thread (a GLib timeout).
class GlibScheduler final : public Scheduler {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> work) override;
};

// Queues `work` on the main loop. Unlike g_main_context_invoke this never
// runs it on the calling thread, even when no loop is running yet (or any
// more), so background threads cannot end up touching the UI themselves.
void post_to_main(std::function<void()> work);

}  // namespace orvane_desktop_lib::platform::linux_desktop
