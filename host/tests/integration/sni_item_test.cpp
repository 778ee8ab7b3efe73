// The tray item's D-Bus face on its own: every property a panel asks for
// has an answer of the advertised type, and the icon the item names is in
// the folder it names.

#include "desktop_harness.hpp"
#include "platform/linux/sni_tray.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace velmora_test {
namespace {

namespace fs = std::filesystem;
using orvane_desktop_lib::platform::linux_desktop::SniTray;

struct Connection {
  explicit Connection(const std::string& address)
      : bus(g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr)) {}
  ~Connection() {
    if (bus != nullptr) g_object_unref(bus);
  }
  GDBusConnection* bus;
};

std::string string_property(const SniTray& tray, const char* name) {
  GVariant* value = tray.property(name);
  std::string text = value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                         ? g_variant_get_string(value, nullptr)
                         : "(not a string)";
  if (value != nullptr) g_variant_unref(g_variant_ref_sink(value));
  return text;
}

TEST(SniItem, AnswersEveryPropertyPanelsAskForWithItsAdvertisedType) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
  TempDir home;
  PrivateBus bus(home.path() / "bus");
  ASSERT_TRUE(bus.ready());
  Connection connection(bus.address());
  ASSERT_NE(connection.bus, nullptr);
  SniTray tray(connection.bus, "main");
  ASSERT_EQ(tray.start(), std::nullopt);

  // What StatusNotifierItem hosts read (the freedesktop item, its KDE
  // accessibility additions and the Ayatana label).
  GDBusInterfaceInfo* info = SniTray::interface_info();
  ASSERT_NE(info, nullptr);
  for (const char* name : {"Category", "Id", "Title", "Status", "WindowId", "IconThemePath", "IconName", "IconPixmap",
                           "OverlayIconName", "OverlayIconPixmap", "AttentionIconName", "AttentionIconPixmap",
                           "AttentionMovieName", "ToolTip", "ItemIsMenu", "Menu", "IconAccessibleDesc",
                           "AttentionAccessibleDesc", "XAyatanaLabel", "XAyatanaLabelGuide"}) {
    EXPECT_NE(g_dbus_interface_info_lookup_property(info, name), nullptr) << name << " is not advertised";
  }
  for (GDBusPropertyInfo** property = info->properties; *property != nullptr; ++property) {
    GVariant* value = tray.property((*property)->name);
    ASSERT_NE(value, nullptr) << (*property)->name << " has no answer";
    EXPECT_TRUE(g_variant_is_of_type(value, G_VARIANT_TYPE((*property)->signature)))
        << (*property)->name << " is " << g_variant_get_type_string(value) << ", not " << (*property)->signature;
    g_variant_unref(g_variant_ref_sink(value));
  }
  for (const char* signal : {"NewIcon", "NewIconThemePath", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip"}) {
    EXPECT_NE(g_dbus_interface_info_lookup_signal(info, signal), nullptr) << signal;
  }

  // The icon is a symbolic icon in a theme folder of the item's own.
  const fs::path theme = string_property(tray, "IconThemePath");
  const std::string name = string_property(tray, "IconName");
  EXPECT_EQ(name, "velmora-time-tray-symbolic");
  EXPECT_TRUE(fs::exists(theme / "hicolor" / "index.theme")) << theme;
  const std::string svg = read_text(theme / "hicolor" / "scalable" / "apps" / (name + ".svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos) << theme;
  // A GTK icon theme finds it there, as a GTK panel would.
  GtkIconTheme* lookup = gtk_icon_theme_new();
  gtk_icon_theme_append_search_path(lookup, theme.c_str());
  EXPECT_TRUE(gtk_icon_theme_has_icon(lookup, name.c_str()));
  g_object_unref(lookup);

  // Pixmaps of the same icon for panels that only draw those.
  const auto& pixmaps = tray.artwork().pixmaps;
  ASSERT_FALSE(pixmaps.empty());
  for (const auto& pixmap : pixmaps) {
    EXPECT_EQ(pixmap.width, pixmap.height);
    EXPECT_EQ(pixmap.argb.size(), static_cast<std::size_t>(pixmap.width * pixmap.height * 4));
  }
  EXPECT_EQ(pixmaps.front().width, 16);
  EXPECT_EQ(pixmaps.back().width, 48);
}

}  // namespace
}  // namespace velmora_test
