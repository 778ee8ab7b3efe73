#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::tray {

// The tray icon's artwork, kept apart from where it is written and how it is
// drawn. The icon is a symbolic one: a one-colour glyph that panels may
// recolour to their own text colour, with an outline in the opposite colour
// underneath, so that panels that show it as it is still get a glyph that
// reads on a dark or a light background alike.

// The name panels look the icon up by, in the folder the item names as its
// icon theme path ("-symbolic" asks recolouring hosts to recolour it).
inline constexpr std::string_view kTrayIconName = "velmora-time-tray-symbolic";

enum class ColorScheme { light, dark };

// What the desktop says about its colours, from the most to the least
// specific source. Empty values mean the source had nothing to say.
struct ColorSchemeHints {
  // The settings portal's org.freedesktop.appearance color-scheme:
  // 0 no preference, 1 prefers dark, 2 prefers light.
  std::optional<std::uint32_t> portal_color_scheme;
  // GTK_THEME, e.g. "Adwaita:dark".
  std::string gtk_theme_env;
  bool gtk_prefer_dark = false;
  // The GTK theme's name, e.g. "Adwaita-dark".
  std::string gtk_theme_name;
};

// A stated portal preference wins; otherwise a dark GTK theme or the GTK
// dark preference means dark; everything else is light.
ColorScheme choose_color_scheme(const ColorSchemeHints& hints);

// The symbolic icon for a scheme: a dark glyph on a light outline for light
// desktops, the reverse for dark ones. `svg` is the icon as shipped (drawn
// for light desktops, colours in its "current-color-scheme" style).
std::string symbolic_icon_for(std::string_view svg, ColorScheme scheme);

// The index.theme of the private icon folder: the one scalable directory
// the symbolic icon lives in, so icon-theme lookups find it at any size.
std::string icon_theme_index();

// Where the icon goes inside the folder named by the icon theme path.
std::string symbolic_icon_relative_path();

}  // namespace orvane_desktop_lib::tray
