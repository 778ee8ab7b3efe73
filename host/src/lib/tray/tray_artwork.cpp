/*
 * Picks a light or dark scheme from desktop hints and recolours the shipped symbolic SVG to match.
 * It also provides the index file and relative path for a private icon theme folder where that SVG
 * is written.
 */
#include "lib/tray/tray_artwork.hpp"

#include <algorithm>
#include <cctype>

namespace orvane_desktop_lib::tray {

namespace {

// The colours of the shipped icon: glyph, then outline.
constexpr std::string_view kLightGlyph = "#2e3436";
// The SVG's original outline colour. On dark desktops it swaps places with the glyph colour.
constexpr std::string_view kLightOutline = "#f6f5f4";

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "Adwaita-dark", "Arc-Dark", "Adwaita:dark", "Yaru-dark-blue".
bool names_dark_theme(std::string_view theme) {
  // Matching is case-insensitive, so "Arc-Dark" and "adwaita:DARK" both count as dark.
  std::string name = lower(theme);
  return name.find("-dark") != std::string::npos || name.find(":dark") != std::string::npos ||
         name.find("_dark") != std::string::npos || name == "dark";
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search starts again after the inserted text. A replacement that contains `from` is
  // therefore not scanned again, which prevents an endless loop.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

ColorScheme choose_color_scheme(const ColorSchemeHints& hints) {
  // Only 1 and 2 decide here. A value of 0, any other value, or no value at all falls through to
  // the GTK hints.
  if (hints.portal_color_scheme == 1u) return ColorScheme::dark;
  if (hints.portal_color_scheme == 2u) return ColorScheme::light;
  if (names_dark_theme(hints.gtk_theme_env)) return ColorScheme::dark;
  // GTK_THEME replaces the configured theme, so its light name counts too.
  if (!hints.gtk_theme_env.empty()) return hints.gtk_prefer_dark ? ColorScheme::dark : ColorScheme::light;
  if (hints.gtk_prefer_dark || names_dark_theme(hints.gtk_theme_name)) return ColorScheme::dark;
  return ColorScheme::light;
}

std::string symbolic_icon_for(std::string_view svg, ColorScheme scheme) {
  std::string text(svg);
  if (scheme == ColorScheme::light) return text;
  // Swapped through a placeholder, so the first swap is not undone by the second.
  replace_all(text, kLightGlyph, "#@glyph@");
  replace_all(text, kLightOutline, kLightGlyph);
  replace_all(text, "#@glyph@", kLightOutline);
  return text;
}

std::string icon_theme_index() {
  return "[Icon Theme]\n"
         "Name=Hicolor\n"
         "Comment=Icons of Velmora Time's tray item\n"
         "Directories=scalable/apps\n"
         "\n"
         "[scalable/apps]\n"
         "Size=32\n"
         "MinSize=8\n"
         "MaxSize=512\n"
         "Type=Scalable\n"
         "Context=Applications\n";
}

// The result is "hicolor/scalable/apps/velmora-time-tray-symbolic.svg", which matches the single
// directory listed in the index.
std::string symbolic_icon_relative_path() { return "hicolor/scalable/apps/" + std::string(kTrayIconName) + ".svg"; }

}  // namespace orvane_desktop_lib::tray
