#pragma once

#include "platform/linux/tray_artwork_files.hpp"
#include "platform/platform.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;
typedef struct _GVariant GVariant;
typedef struct _GDBusInterfaceInfo GDBusInterfaceInfo;

namespace orvane_desktop_lib::platform::linux_desktop {

// A StatusNotifierItem exported on the session bus with a com.canonical.dbusmenu
// menu. `ItemIsMenu` is false, so the panel reports a left click as
// Activate(x, y) and opens the menu itself on a right click. The item
// registers with org.kde.StatusNotifierWatcher whenever one appears on the
// bus, so a panel started later or restarted finds it. Its icon is a
// symbolic icon in a private icon-theme folder (IconThemePath, IconName),
// with pixmaps of it for the desktop's colour scheme (IconPixmap); both
// follow the GTK settings when they change. Main thread only.
class SniTray final : public Tray {
 public:
  SniTray(GDBusConnection* connection, std::string item_id);
  ~SniTray() override;
  SniTray(const SniTray&) = delete;
  SniTray& operator=(const SniTray&) = delete;

  // Exports the item and owns its bus name; the error text otherwise.
  Failure start();

  // The D-Bus interface the item exports: every property and signal of a
  // StatusNotifierItem that panels ask for.
  static GDBusInterfaceInfo* interface_info();
  const TrayArtwork& artwork() const { return artwork_; }

  void set_title(const std::string& title) override;
  void set_tooltip(const std::string& tooltip) override;
  bool set_image() override;
  void set_menu(std::vector<TrayMenuItem> items) override;
  Failure set_visible(bool visible) override;
  void on_menu_item(std::function<void(const std::string& id)> handler) override;
  void on_click(std::function<void(const TrayClick& click)> handler) override;

  // Called from the D-Bus glue.
  void handle_method(const std::string& method, int x, int y);
  void handle_menu_activation(int item);
  void watcher_appeared();
  void name_acquired();
  GVariant* property(const std::string& name) const;
  // Draws the icon for the desktop's current colour scheme and tells the
  // panel when that changed it.
  void refresh_artwork();

 private:
  void emit(const char* signal, GVariant* parameters);
  void register_with_watcher();

  GDBusConnection* connection_;
  std::string item_id_;
  std::string bus_name_;
  unsigned registration_ = 0;
  unsigned name_owner_ = 0;
  unsigned watcher_watch_ = 0;
  bool name_owned_ = false;
  bool watcher_present_ = false;
  DbusmenuServer* menu_ = nullptr;
  std::map<int, std::string> menu_ids_;
  int next_menu_id_ = 1;
  std::string title_;
  std::string tooltip_;
  std::string status_ = "Active";
  TrayArtwork artwork_;
  unsigned long settings_handlers_[2] = {0, 0};
  std::function<void(const std::string&)> menu_handler_;
  std::function<void(const TrayClick&)> click_handler_;
};

}  // namespace orvane_desktop_lib::platform::linux_desktop
