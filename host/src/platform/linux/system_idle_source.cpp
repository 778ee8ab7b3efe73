/*
 * Reports idle time from GNOME's idle monitor over D-Bus first, falling back to the X screen-saver
 * extension. The X display connection is opened on first need and kept until destruction. Both
 * sources report milliseconds, and only idle_time truncates to whole seconds.
 */
#include "platform/linux/system_idle_source.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <gio/gio.h>

namespace orvane_desktop_lib::platform::linux_desktop {

SystemIdleSource::~SystemIdleSource() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// duration_cast truncates, so 2999 ms of idle reports as 2 s.
std::optional<std::chrono::seconds> SystemIdleSource::idle_time() {
  auto idle = from_gnome_idle_monitor();
  if (!idle) idle = from_x_screen_saver();
  if (!idle) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(*idle);
}

std::optional<std::chrono::milliseconds> SystemIdleSource::from_gnome_idle_monitor() {
  // With an address, a private connection is made on every call. Without one, the shared session
  // bus is used. The g_object_unref below drops this call's reference in both cases.
  GDBusConnection* bus =
      bus_address_.empty()
          ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)
          : g_dbus_connection_new_for_address_sync(
                bus_address_.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
  if (bus == nullptr) return std::nullopt;
  // No activation: a desktop without the monitor must not start anything.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
      "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
  g_object_unref(bus);
  // A timeout (2000 ms above), an absent monitor or a reply of the wrong type all give null here,
  // which sends idle_time on to the X source.
  if (reply == nullptr) return std::nullopt;
  guint64 milliseconds = 0;
  g_variant_get(reply, "(t)", &milliseconds);
  g_variant_unref(reply);
  return std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds));
}

std::optional<std::chrono::milliseconds> SystemIdleSource::from_x_screen_saver() {
  // display_tried_ makes opening a one-time attempt. If XOpenDisplay fails or the server lacks the
  // extension, display_ stays null for good and later calls return nothing at once.
  if (!display_tried_) {
    display_tried_ = true;
    display_ = XOpenDisplay(nullptr);
    int event_base = 0;
    int error_base = 0;
    if (display_ != nullptr && !XScreenSaverQueryExtension(display_, &event_base, &error_base)) {
      XCloseDisplay(display_);
      display_ = nullptr;
    }
  }
  if (display_ == nullptr) return std::nullopt;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return std::nullopt;
  std::optional<std::chrono::milliseconds> idle;
  // info->idle is in milliseconds. A failed query leaves idle empty rather than reporting zero.
  if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info) != 0) {
    idle = std::chrono::milliseconds(static_cast<std::int64_t>(info->idle));
  }
  // The info block is freed on both outcomes, so it never outlives the call.
  XFree(info);
  return idle;
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
