// The idle sources of the Linux back-end against a real X server and a
// stand-in for GNOME's idle monitor on a private bus.

#include "desktop_harness.hpp"
#include "platform/linux/system_idle_source.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <future>

namespace velmora_test {
namespace {

using orvane_desktop_lib::platform::linux_desktop::SystemIdleSource;

// Two pointer moves reset the X server's idle counter, so the first reading stays under five
// seconds.
TEST(SystemIdleSource, ReadsTheXServersIdleTimeWhichInputResets) {
  SystemIdleSource source;
  run_command({"xdotool", "mousemove", "100", "100", "mousemove", "120", "130"});
  auto fresh = source.from_x_screen_saver();
  ASSERT_TRUE(fresh.has_value());
  EXPECT_LT(*fresh, std::chrono::milliseconds(5000));
  // Without input it grows; the session bus has no GNOME monitor, so the
  // combined reading is the X server's.
  std::optional<std::chrono::seconds> idle;
  // Polls up to ten seconds until a second of idleness has built up.
  EXPECT_TRUE(wait_until(10s, [&] {
    idle = source.idle_time();
    return idle && *idle >= 1s;
  }));
  // value_or(0ms) turns a failed reading into a failure of this comparison.
  EXPECT_GE(source.from_x_screen_saver().value_or(0ms), *fresh);
}

// Owns org.gnome.Mutter.IdleMonitor and answers GetIdletime with a fixed
// number of milliseconds.
class FakeIdleMonitor {
 public:
  // Serves the object from its own GLib context on a thread, so calls are answered while the test
  // thread blocks in the source's synchronous calls; the constructor returns only after connecting
  // and requesting the name.
  FakeIdleMonitor(const std::string& address, guint64 idle_ms) : idle_ms_(idle_ms) {
    std::promise<void> ready;
    auto started = ready.get_future();
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    // Capturing `ready` by reference holds because the constructor waits on `started` before its
    // locals go away.
    thread_ = std::thread([this, address, &ready] {
      g_main_context_push_thread_default(context_);
      connection_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      // Without a connection the thread still signals ready and runs its loop, and the monitor is
      // simply absent from the bus.
      if (connection_ != nullptr) {
        // The node info and vtable are static: parsed once and shared by every instance.
        static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.gnome.Mutter.IdleMonitor'><method name='GetIdletime'>"
            "<arg name='idletime' type='t' direction='out'/></method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable vtable{
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               GDBusMethodInvocation* invocation, gpointer data) {
              // The instance arrives as user data, so each monitor answers with its own idle_ms_.
              g_dbus_method_invocation_return_value(invocation,
                                                    g_variant_new("(t)", static_cast<FakeIdleMonitor*>(data)->idle_ms_));
            },
            nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/gnome/Mutter/IdleMonitor/Core", node->interfaces[0],
                                          &vtable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.gnome.Mutter.IdleMonitor", 4U), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
            -1, nullptr, nullptr);
        // The reply is only released; whether the name was granted is not checked.
        if (reply != nullptr) g_variant_unref(reply);
      }
      ready.set_value();
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
    started.wait();
  }
  ~FakeIdleMonitor() {
    // The loop is quit and the thread joined before the connection closes, so no handler runs
    // during teardown.
    g_main_loop_quit(loop_);
    thread_.join();
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  FakeIdleMonitor(const FakeIdleMonitor&) = delete;
  FakeIdleMonitor& operator=(const FakeIdleMonitor&) = delete;

 private:
  guint64 idle_ms_;
  GMainContext* context_;
  GMainLoop* loop_;
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
};

TEST(SystemIdleSource, PrefersGnomesIdleMonitorWhenItIsOnTheBus) {
  TempDir dir;
  PrivateBus bus(dir.path() / "bus");
  ASSERT_TRUE(bus.ready());
  SystemIdleSource source(bus.address());
  // Before the monitor exists the GNOME reading is empty.
  EXPECT_FALSE(source.from_gnome_idle_monitor().has_value());

  FakeIdleMonitor monitor(bus.address(), 754'321);
  EXPECT_EQ(source.from_gnome_idle_monitor(), std::chrono::milliseconds(754'321));
  // 754321 ms becomes 754 s, not 755: the combined reading takes the GNOME value and drops the
  // partial second.
  EXPECT_EQ(source.idle_time(), std::chrono::seconds(754));
}

}  // namespace
}  // namespace velmora_test
