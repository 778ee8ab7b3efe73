/*
 * Builds the tray icon's artwork. The embedded symbolic SVG is turned into one for a colour scheme
 * by tray::symbolic_icon_for, written as a one-icon theme, and rasterised into ARGB pixmaps at
 * several sizes. read_color_scheme_hints gathers what the scheme is chosen from: the settings
 * portal, GTK_THEME and GTK's settings. prepare_tray_artwork then takes the chosen scheme and a
 * folder. Failures are written to stderr and leave the matching part of the artwork empty.
 */
#include "platform/linux/tray_artwork_files.hpp"

#include "platform/linux/tray_icon_svg.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>

namespace orvane_desktop_lib::platform::linux_desktop {

namespace {

// The sizes panels ask for most (16 to 24 on most panels, 32 and 48 on
// large or scaled ones).
constexpr int kPixmapSizes[] = {16, 22, 24, 32, 48};

// A portal that is not running is not started for this: the answer would
// come too late to matter, and GTK's settings say much the same.
std::optional<std::uint32_t> portal_color_scheme(GDBusConnection* bus) {
  // Without a bus, the portal is treated as absent.
  if (bus == nullptr) return std::nullopt;
  // The 500 ms timeout bounds the wait on a portal that is running but slow.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
      "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
  if (reply == nullptr) return std::nullopt;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  // Read wraps the value in one more variant than ReadOne does.
  while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(value);
    value = inner;
  }
  std::optional<std::uint32_t> scheme;
  // Only a uint32 counts; any other type leaves scheme empty.
  if (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(value);
  if (value != nullptr) g_variant_unref(value);
  return scheme;
}

bool write_file(const std::string& path, const std::string& contents) {
  GError* error = nullptr;
  // The exact byte count is passed, so the contents need no terminating NUL.
  if (g_file_set_contents(path.c_str(), contents.data(), static_cast<gssize>(contents.size()), &error)) return true;
  std::fprintf(stderr, "velmora-time: could not write the tray icon %s: %s\n", path.c_str(), error->message);
  g_error_free(error);
  return false;
}

bool write_theme(const std::string& folder, const std::string& svg) {
  const std::string icon = folder + "/" + tray::symbolic_icon_relative_path();
  gchar* directory = g_path_get_dirname(icon.c_str());
  // 0700 keeps the folders private to the user. A folder that already exists also counts as
  // success.
  bool made = g_mkdir_with_parents(directory, 0700) == 0;
  g_free(directory);
  // && stops at the first failure, so true means the folder, index.theme and the icon are all in
  // place.
  return made && write_file(folder + "/hicolor/index.theme", tray::icon_theme_index()) && write_file(icon, svg);
}

TrayPixmap to_pixmap(GdkPixbuf* pixbuf) {
  TrayPixmap pixmap;
  // Guarantees four bytes per pixel. A pixbuf with alpha is only referenced; one without gets a
  // copy whose alpha is 255 everywhere.
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  if (rgba == nullptr) return pixmap;
  pixmap.width = gdk_pixbuf_get_width(rgba);
  pixmap.height = gdk_pixbuf_get_height(rgba);
  // Rows may be padded, so each row starts at row * stride, not row * width * 4. For example,
  // width 22 needs 88 bytes, but the stride may be larger.
  int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  pixmap.argb.reserve(static_cast<std::size_t>(pixmap.width * pixmap.height * 4));
  for (int row = 0; row < pixmap.height; ++row) {
    for (int column = 0; column < pixmap.width; ++column) {
      const guchar* pixel = pixels + row * stride + column * 4;
      // GdkPixbuf stores R, G, B, A. The pixmap wants A, R, G, B, so bytes 3, 0, 1, 2 are appended
      // in that order.
      pixmap.argb.insert(pixmap.argb.end(), {pixel[3], pixel[0], pixel[1], pixel[2]});
    }
  }
  g_object_unref(rgba);
  return pixmap;
}

std::vector<TrayPixmap> draw_pixmaps(const std::string& svg) {
  std::vector<TrayPixmap> pixmaps;
  // The sizes ascend, which keeps pixmaps smallest first.
  for (int size : kPixmapSizes) {
    // A fresh stream per size, since loading reads a stream to its end. The stream wraps svg's
    // bytes without copying them, so svg must outlive each load.
    GInputStream* stream = g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
    GError* error = nullptr;
    // Aspect ratio is kept (TRUE), so a non-square SVG gives a pixmap under size in one dimension.
    GdkPixbuf* drawn = gdk_pixbuf_new_from_stream_at_scale(stream, size, size, TRUE, nullptr, &error);
    g_object_unref(stream);
    if (drawn == nullptr) {
      // No SVG loader for gdk-pixbuf: the themed icon still works where panels use it.
      std::fprintf(stderr, "velmora-time: could not draw the tray icon: %s\n", error != nullptr ? error->message : "?");
      g_clear_error(&error);
      // break, not continue: every later size would fail the same way. Sizes already drawn are
      // kept.
      break;
    }
    auto pixmap = to_pixmap(drawn);
    g_object_unref(drawn);
    // A failed alpha conversion yields an empty pixmap, which is left out.
    if (!pixmap.argb.empty()) pixmaps.push_back(std::move(pixmap));
  }
  return pixmaps;
}

}  // namespace

tray::ColorSchemeHints read_color_scheme_hints(GDBusConnection* bus) {
  tray::ColorSchemeHints hints;
  hints.portal_color_scheme = portal_color_scheme(bus);
  // An unset GTK_THEME leaves gtk_theme_env at its default.
  if (const char* theme = g_getenv("GTK_THEME")) hints.gtk_theme_env = theme;
  // Without a default GTK screen there are no settings, and the GTK hints keep their defaults.
  if (GtkSettings* settings = gtk_settings_get_default()) {
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
    hints.gtk_prefer_dark = prefer_dark != FALSE;
    if (theme_name != nullptr) hints.gtk_theme_name = theme_name;
    // g_free accepts null, so this runs whether or not a name came back.
    g_free(theme_name);
  }
  return hints;
}

// g_get_user_cache_dir follows XDG_CACHE_HOME.
std::string tray_icon_theme_folder() { return std::string(g_get_user_cache_dir()) + "/velmora-time/tray-icons"; }

TrayArtwork prepare_tray_artwork(tray::ColorScheme scheme, const std::string& folder) {
  TrayArtwork artwork;
  artwork.scheme = scheme;
  const std::string svg = tray::symbolic_icon_for(
      std::string_view(reinterpret_cast<const char*>(kTrayIconSvg), kTrayIconSvgSize), scheme);
  // theme_path stays empty if any write failed. The pixmaps are still drawn from the same svg, so
  // both forms show the same scheme.
  if (write_theme(folder, svg)) artwork.theme_path = folder;
  artwork.pixmaps = draw_pixmaps(svg);
  return artwork;
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
