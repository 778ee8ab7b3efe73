#pragma once

#include "lib/tray/tray_artwork.hpp"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;

namespace orvane_desktop_lib::platform::linux_desktop {

// One icon image in the StatusNotifierItem pixmap format: ARGB32 pixels,
// each in network byte order.
struct TrayPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};

// What the tray item shows: the folder it names as its icon theme path
// (empty when it could not be written), and pixmaps of the same icon for
// panels that draw only pixmaps.
struct TrayArtwork {
  tray::ColorScheme scheme = tray::ColorScheme::light;
  std::string theme_path;
  std::vector<TrayPixmap> pixmaps;  // smallest first
};

// What this desktop says about its colours: the settings portal (when one
// runs on `bus`), GTK_THEME and the GTK settings. Main thread.
tray::ColorSchemeHints read_color_scheme_hints(GDBusConnection* bus);

// The private icon folder, under the user's cache folder.
std::string tray_icon_theme_folder();

// Writes the icon for `scheme` into `folder` (as an icon theme) and draws its
// pixmaps. Each part that fails is left out; nothing is thrown.
TrayArtwork prepare_tray_artwork(tray::ColorScheme scheme, const std::string& folder);

}  // namespace orvane_desktop_lib::platform::linux_desktop
