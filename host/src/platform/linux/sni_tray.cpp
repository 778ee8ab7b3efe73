/*
 * Publishes a tray icon as a StatusNotifierItem over D-Bus, with its menu served by a dbusmenu
 * server. start exports the item object and the menu and takes a bus name unique to this process
 * and tray. It registers that name with the panel's watcher once the name is owned and the watcher
 * is present, and again each time the watcher reappears. Panels read the icon, title, tooltip and
 * status through property(), which serves fields that the setters update before emitting the
 * matching change signal. Clicks arrive as method calls and menu choices as dbusmenu activations,
 * and both become calls on the handlers set through on_click and on_menu_item.
 */
#include "platform/linux/sni_tray.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <cstdio>

namespace orvane_desktop_lib::platform::linux_desktop {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// Describes the item interface to GDBus, which routes calls and property reads for it to
// on_method_call and on_get_property.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconAccessibleDesc" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="AttentionAccessibleDesc" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewIconThemePath"><arg name="icon_theme_path" type="s"/></signal>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface() {
  // Parsed once and kept for the life of the process; a parse failure yields null, which start
  // reports as an error.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  // The XML holds a single interface, so it is entry 0.
  return node != nullptr ? node->interfaces[0] : nullptr;
}

GVariant* pixmaps(const std::vector<TrayPixmap>& images) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& image : images) {
    // Each image becomes (width, height, ARGB bytes); an empty list gives an empty array, which
    // the overlay, attention and tooltip properties use.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, image.argb.data(), image.argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", image.width, image.height, bytes);
  }
  return g_variant_builder_end(&builder);
}

void on_color_scheme_changed(GObject*, GParamSpec*, gpointer data) { static_cast<SniTray*>(data)->refresh_artwork(); }

// dbusmenu reads "_" as the mark of an access key; a literal one is doubled.
std::string menu_label(const std::string& text) {
  std::string label;
  for (char c : text) {
    // Example: "a_b" becomes "a__b", shown as a_b with no access key.
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  int x = 0;
  int y = 0;
  // Only the click methods carry (ii); for Scroll the coordinates stay 0, and handle_method
  // ignores it.
  if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ii)"))) g_variant_get(parameters, "(ii)", &x, &y);
  // Answer first: the panel must not wait for what the click sets off.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  static_cast<SniTray*>(data)->handle_method(method, x, y);
}

GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                          gpointer data) {
  return static_cast<SniTray*>(data)->property(name);
}

void on_menu_item_activated(DbusmenuMenuitem* item, guint, gpointer data) {
  static_cast<SniTray*>(data)->handle_menu_activation(dbusmenu_menuitem_get_id(item));
}

}  // namespace

GDBusInterfaceInfo* SniTray::interface_info() { return item_interface(); }

SniTray::SniTray(GDBusConnection* connection, std::string item_id)
    : connection_(connection), item_id_(std::move(item_id)) {
  // Balanced by the unref in the destructor, so the connection stays valid while the tray exists.
  g_object_ref(connection_);
  static int instance = 0;
  // Example: the first tray in process 4242 takes org.kde.StatusNotifierItem-4242-1; the counter
  // keeps a second tray's name distinct.
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++instance);
}

SniTray::~SniTray() {
  // Theme signals are disconnected first, so a theme change during teardown cannot reach this
  // object; an id that was never connected is skipped.
  if (GtkSettings* settings = gtk_settings_get_default()) {
    for (auto handler : settings_handlers_) {
      if (handler != 0) g_signal_handler_disconnect(settings, handler);
    }
  }
  if (watcher_watch_ != 0) g_bus_unwatch_name(watcher_watch_);
  if (name_owner_ != 0) g_bus_unown_name(name_owner_);
  if (registration_ != 0) g_dbus_connection_unregister_object(connection_, registration_);
  if (menu_ != nullptr) g_object_unref(menu_);
  g_object_unref(connection_);
}

Failure SniTray::start() {
  static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
  GDBusInterfaceInfo* info = item_interface();
  if (info == nullptr) return std::string("the tray item's interface description does not parse");
  GError* error = nullptr;
  registration_ = g_dbus_connection_register_object(connection_, kItemPath, info, &vtable, this, nullptr, &error);
  if (registration_ == 0) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return "could not export the tray item: " + text;
  }
  // The menu server must exist before set_menu, which does nothing while menu_ is null.
  menu_ = dbusmenu_server_new(kMenuPath);
  // Loads the first artwork; because it is the first, no change signals are emitted.
  refresh_artwork();
  // A desktop switched between light and dark gets the icon drawn for it.
  if (GtkSettings* settings = gtk_settings_get_default()) {
    settings_handlers_[0] = g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                                             G_CALLBACK(on_color_scheme_changed), this);
    settings_handlers_[1] =
        g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_color_scheme_changed), this);
  }

  // Only the acquired callback is given; the lost-name callback is null, so name_owned_ stays true
  // once set.
  name_owner_ = g_bus_own_name_on_connection(
      connection_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer data) { static_cast<SniTray*>(data)->name_acquired(); }, nullptr,
      this, nullptr);
  // Appears again after a panel restart: register each time.
  watcher_watch_ = g_bus_watch_name_on_connection(
      connection_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { static_cast<SniTray*>(data)->watcher_appeared(); },
      [](GDBusConnection*, const gchar*, gpointer) {}, this, nullptr);
  return std::nullopt;
}

void SniTray::name_acquired() {
  name_owned_ = true;
  if (watcher_present_) register_with_watcher();
}

void SniTray::watcher_appeared() {
  watcher_present_ = true;
  if (name_owned_) register_with_watcher();
}

void SniTray::register_with_watcher() {
  // NO_AUTO_START keeps this call from starting a watcher service; the reply carries nothing
  // needed and is dropped.
  g_dbus_connection_call(
      connection_, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply != nullptr) g_variant_unref(reply);
        if (error != nullptr) {
          // The panel may be going away again; its return brings a new try.
          std::fprintf(stderr, "velmora-time: the panel refused the tray icon: %s\n", error->message);
          g_error_free(error);
        }
      },
      nullptr);
}

void SniTray::refresh_artwork() {
  auto scheme = tray::choose_color_scheme(read_color_scheme_hints(connection_));
  // No pixmaps and no theme path means no artwork has been loaded yet.
  bool first = artwork_.pixmaps.empty() && artwork_.theme_path.empty();
  // Later calls, from the theme-change signals, reload only when the chosen scheme differs from
  // the loaded one.
  if (!first && scheme == artwork_.scheme) return;
  artwork_ = prepare_tray_artwork(scheme, tray_icon_theme_folder());
  if (first) return;
  // The path is announced before NewIcon, so a panel that reloads the icon on NewIcon already has
  // the new folder.
  emit("NewIconThemePath", g_variant_new("(s)", artwork_.theme_path.c_str()));
  emit("NewIcon", nullptr);
}

// Every property a panel may ask for has an answer: some panels give up on
// an item, or log and draw nothing, when one is missing.
GVariant* SniTray::property(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(item_id_.c_str());
  // Both names report the same text, which is why set_title emits both NewTitle and
  // XAyatanaNewLabel.
  if (name == "Title" || name == "XAyatanaLabel") return g_variant_new_string(title_.c_str());
  if (name == "XAyatanaLabelGuide") return g_variant_new_string("0:00:00");
  if (name == "Status") return g_variant_new_string(status_.c_str());
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconThemePath") return g_variant_new_string(artwork_.theme_path.c_str());
  // Named only when the folder that holds it was written; otherwise a panel
  // would look for it in the system's themes and find nothing.
  if (name == "IconName") {
    return g_variant_new_string(artwork_.theme_path.empty() ? "" : std::string(tray::kTrayIconName).c_str());
  }
  if (name == "IconPixmap") return pixmaps(artwork_.pixmaps);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return pixmaps({});
  if (name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName" ||
      name == "AttentionAccessibleDesc") {
    return g_variant_new_string("");
  }
  if (name == "IconAccessibleDesc") return g_variant_new_string(tooltip_.c_str());
  if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", pixmaps({}), tooltip_.c_str(), "");
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // Any name not listed gets null.
  return nullptr;
}

void SniTray::emit(const char* signal, GVariant* parameters) {
  // A null destination broadcasts the signal to every listener.
  g_dbus_connection_emit_signal(connection_, nullptr, kItemPath, kItemInterface, signal, parameters, nullptr);
}

void SniTray::set_title(const std::string& title) {
  // Unchanged text emits nothing, so repeated updates with the same title send no signals.
  if (title == title_) return;
  title_ = title;
  emit("NewTitle", nullptr);
  emit("XAyatanaNewLabel", g_variant_new("(ss)", title_.c_str(), "0:00:00"));
}

void SniTray::set_tooltip(const std::string& tooltip) {
  if (tooltip == tooltip_) return;
  tooltip_ = tooltip;
  emit("NewToolTip", nullptr);
}

bool SniTray::set_image() {
  // False until artwork has been loaded, which start does; after that it only asks panels to fetch
  // the icon again.
  if (artwork_.pixmaps.empty() && artwork_.theme_path.empty()) return false;
  emit("NewIcon", nullptr);
  return true;
}

void SniTray::set_menu(std::vector<TrayMenuItem> items) {
  if (menu_ == nullptr) return;
  // The whole tree is rebuilt each time and handed to the server, replacing the previous one.
  DbusmenuMenuitem* root = dbusmenu_menuitem_new_with_id(0);
  menu_ids_.clear();
  for (const auto& item : items) {
    // Fresh numbers on every rebuild: a click on a stale menu finds nothing.
    int number = next_menu_id_++;
    DbusmenuMenuitem* child = dbusmenu_menuitem_new_with_id(number);
    if (item.separator) {
      // Separators get no entry in menu_ids_ and no activation handler, so they never reach
      // menu_handler_.
      dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
    } else {
      dbusmenu_menuitem_property_set(child, DBUSMENU_MENUITEM_PROP_LABEL, menu_label(item.text).c_str());
      dbusmenu_menuitem_property_set_bool(child, DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled ? TRUE : FALSE);
      menu_ids_[number] = item.id;
      g_signal_connect(child, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_menu_item_activated), this);
    }
    dbusmenu_menuitem_child_append(root, child);
    // The root holds its own reference after the append, so this one is dropped; the same goes for
    // root once the server has it.
    g_object_unref(child);
  }
  dbusmenu_server_set_root(menu_, root);
  g_object_unref(root);
}

Failure SniTray::set_visible(bool visible) {
  // A passive item is one the panel does not show.
  std::string status = visible ? "Active" : "Passive";
  // No failure is returned in either case; repeating the current status emits nothing.
  if (status == status_) return std::nullopt;
  status_ = status;
  emit("NewStatus", g_variant_new("(s)", status_.c_str()));
  return std::nullopt;
}

void SniTray::on_menu_item(std::function<void(const std::string& id)> handler) { menu_handler_ = std::move(handler); }

void SniTray::on_click(std::function<void(const TrayClick& click)> handler) { click_handler_ = std::move(handler); }

void SniTray::handle_method(const std::string& method, int x, int y) {
  // Without a handler, every click is dropped.
  if (!click_handler_) return;
  // Activate maps to the left button, SecondaryActivate to the middle one and ContextMenu to the
  // right one; Scroll and any other method are ignored.
  if (method == "Activate") {
    click_handler_({TrayButton::left, x, y});
  } else if (method == "SecondaryActivate") {
    click_handler_({TrayButton::middle, x, y});
  } else if (method == "ContextMenu") {
    click_handler_({TrayButton::right, x, y});
  }
}

void SniTray::handle_menu_activation(int item) {
  auto found = menu_ids_.find(item);
  // Ids from an older menu, and separators, are not in the map and do nothing.
  if (found == menu_ids_.end() || !menu_handler_) return;
  // The handler may rebuild the menu (and so clear menu_ids_).
  std::string id = found->second;
  menu_handler_(id);
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
