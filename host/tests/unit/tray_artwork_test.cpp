/*
 * Tests the tray artwork helpers. choose_color_scheme picks light or dark from desktop hints.
 * symbolic_icon_for recolours the shipped symbolic SVG for that scheme. The icon theme helpers
 * describe the folder layout that holds the icon. The SVG is read from the path the build passes
 * in as VELMORA_TRAY_ICON_SVG.
 */
#include "lib/tray/tray_artwork.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tray = orvane_desktop_lib::tray;
using tray::ColorScheme;

namespace {

TEST(TrayArtwork, TheColourSchemeComesFromThePortalThenGtk) {
  // Hints, in order: the portal's scheme value (nullopt when none), the GTK_THEME value, the GTK
  // dark preference, and the configured theme name. As the cases name them, 1 prefers dark, 2
  // prefers light and 0 has no preference.
  struct Case {
    const char* name;
    tray::ColorSchemeHints hints;
    ColorScheme expected;
  } cases[] = {
      {"nothing said", {}, ColorScheme::light},
      {"portal prefers dark", {1u, "", false, "Adwaita"}, ColorScheme::dark},
      {"portal prefers light over a dark GTK theme", {2u, "", true, "Adwaita-dark"}, ColorScheme::light},
      {"portal without preference, GTK dark preference", {0u, "", true, "Adwaita"}, ColorScheme::dark},
      {"a dark GTK theme", {std::nullopt, "", false, "Arc-Dark"}, ColorScheme::dark},
      {"GTK_THEME with its dark variant", {std::nullopt, "Adwaita:dark", false, "Adwaita"}, ColorScheme::dark},
      {"GTK_THEME light replaces a dark configured theme", {std::nullopt, "Adwaita", false, "Adwaita-dark"},
       ColorScheme::light},
      {"a light theme whose name merely contains the word", {std::nullopt, "", false, "Darkwood"}, ColorScheme::light},
  };
  // A portal preference wins over GTK, and 0 falls through to GTK. A GTK_THEME value replaces the
  // configured name. A name counts as dark by its dark variant, not because it merely contains the
  // word.
  for (const auto& c : cases) {
    EXPECT_EQ(tray::choose_color_scheme(c.hints), c.expected) << c.name;
  }
}

std::string shipped_icon() {
  std::ifstream in(VELMORA_TRAY_ICON_SVG, std::ios::binary);
  // Reads the whole file. An unreadable file gives an empty string, which the ASSERT below
  // catches.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The style a recolouring panel replaces, for the glyph and its outline.
std::string style_of(const std::string& svg) {
  auto start = svg.find("<style id=\"current-color-scheme\"");
  auto end = svg.find("</style>", start);
  // Gives the text from the style tag's start up to its closing tag, or empty when either is
  // missing.
  return start == std::string::npos || end == std::string::npos ? "" : svg.substr(start, end - start);
}

TEST(TrayArtwork, DarkDesktopsGetALightGlyphOnADarkOutlineAndLightOnesTheReverse) {
  const std::string svg = shipped_icon();
  ASSERT_FALSE(svg.empty());
  // The light scheme leaves the shipped style as it is.
  EXPECT_EQ(style_of(tray::symbolic_icon_for(svg, ColorScheme::light)),
            style_of(svg));
  EXPECT_NE(style_of(svg).find(".ColorScheme-Text { color: #2e3436; }"), std::string::npos) << style_of(svg);
  const std::string dark = tray::symbolic_icon_for(svg, ColorScheme::dark);
  EXPECT_NE(style_of(dark).find(".ColorScheme-Text { color: #f6f5f4; }"), std::string::npos) << style_of(dark);
  EXPECT_NE(style_of(dark).find(".ColorScheme-Background { color: #2e3436; }"), std::string::npos) << style_of(dark);
  // Only the colours change.
  EXPECT_EQ(dark.size(), svg.size());
  EXPECT_EQ(tray::symbolic_icon_for(dark, ColorScheme::dark), svg);
}

TEST(TrayArtwork, TheIconFolderIsAThemeWhoseOneDirectoryHoldsTheIcon) {
  const std::string index = tray::icon_theme_index();
  EXPECT_EQ(tray::symbolic_icon_relative_path(), "hicolor/scalable/apps/velmora-time-tray-symbolic.svg");
  EXPECT_TRUE(tray::kTrayIconName.ends_with("-symbolic"));
  // The index must list scalable/apps as its directory and mark it Scalable, matching the relative
  // path checked above.
  EXPECT_NE(index.find("Directories=scalable/apps\n"), std::string::npos);
  EXPECT_NE(index.find("[scalable/apps]\n"), std::string::npos);
  EXPECT_NE(index.find("Type=Scalable\n"), std::string::npos);
}

}  // namespace
