/*
 * Runs callbacks later on the GLib default main context, either after a delay or when the loop is
 * idle. Each callback is moved to the heap and freed by the source's destroy notify once it has
 * run a single time.
 */
#include "platform/linux/glib_scheduler.hpp"

#include <glib.h>

namespace orvane_desktop_lib::platform::linux_desktop {

void GlibScheduler::after(std::chrono::milliseconds delay, std::function<void()> work) {
  auto* pending = new std::function<void()>(std::move(work));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void post_to_main(std::function<void()> work) {
  auto* pending = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
