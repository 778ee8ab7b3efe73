/*
 * Tests three pure pieces beneath the updater: manifest parsing, semantic version parsing and
 * ordering, and the download URL policy. Each takes text and returns a value, or a reason or
 * nullopt on refusal. The tests feed literal inputs, then check both the accepted values and that
 * each malformed input is refused.
 */
#include "lib/updater/manifest.hpp"
#include "lib/updater/url_policy.hpp"
#include "lib/updater/version.hpp"

#include <gtest/gtest.h>

namespace up = orvane_desktop_lib::updater;

namespace {

// notes and pub_date are optional. The minimal manifest shows an absent notes reads as nullopt,
// and an empty platforms object is allowed.
TEST(UpdateManifest, ReadsVersionAndPerTargetDownloads) {
  auto parsed = up::parse_manifest(R"({
    "version": "1.4.0", "notes": "Fixes", "pub_date": "2026-12-01T00:00:00Z",
    "platforms": {
      "linux-x86_64": {"url": "https://example.test/velmora-time-1.4.0", "signature": "SIG1"},
      "macos-universal": {"url": "https://example.test/mac", "signature": "SIG2"}
    }})");
  ASSERT_TRUE(std::holds_alternative<up::Manifest>(parsed)) << std::get<std::string>(parsed);
  const auto& m = std::get<up::Manifest>(parsed);
  EXPECT_EQ(m.version, "1.4.0");
  EXPECT_EQ(m.notes, "Fixes");
  EXPECT_EQ(m.pub_date, "2026-12-01T00:00:00Z");
  ASSERT_EQ(m.platforms.size(), 2u);
  EXPECT_EQ(m.platforms.at("linux-x86_64").url, "https://example.test/velmora-time-1.4.0");
  EXPECT_EQ(m.platforms.at("macos-universal").signature, "SIG2");

  auto minimal = up::parse_manifest(R"({"version":"2.0.0","platforms":{}})");
  ASSERT_TRUE(std::holds_alternative<up::Manifest>(minimal));
  EXPECT_EQ(std::get<up::Manifest>(minimal).notes, std::nullopt);
}

TEST(UpdateManifest, MalformedManifestsAreRefusedWithAReason) {
  // Each input fails differently: empty, not JSON, or an array at the top. Others lack a version
  // or give it as a number or a non-semver string. The rest lack platforms, make it an array, make
  // an entry a string, omit a signature, or give url or notes a non-string value.
  const char* cases[] = {
      "",
      "not json",
      "[]",
      R"({"platforms":{}})",
      R"({"version":1,"platforms":{}})",
      R"({"version":"one","platforms":{}})",
      R"({"version":"1.0.0"})",
      R"({"version":"1.0.0","platforms":[]})",
      R"({"version":"1.0.0","platforms":{"linux-x86_64":"x"}})",
      R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://a"}}})",
      R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":5,"signature":"s"}}})",
      R"({"version":"1.0.0","notes":7,"platforms":{}})",
  };
  for (const char* text : cases) {
    auto parsed = up::parse_manifest(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
    EXPECT_FALSE(std::get<std::string>(parsed).empty()) << text;
  }
}

TEST(VersionOrder, FollowsSemanticVersionPrecedence) {
  // Each version is lower than the next.
  const char* ascending[] = {"0.9.9",        "1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta",
                             "1.0.0-beta",   "1.0.0-beta.2",     "1.0.0-beta.11", "1.0.0-rc.1",
                             "1.0.0",        "1.0.1",            "1.2.0",         "1.10.0",
                             "2.0.0",        "10.0.0"};
  // Compares each neighbouring pair both ways, so the order is shown to be strict and
  // antisymmetric along the whole list.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto a = up::parse_version(ascending[i]);
    auto b = up::parse_version(ascending[i + 1]);
    ASSERT_TRUE(a && b) << ascending[i] << " " << ascending[i + 1];
    EXPECT_EQ(up::compare(*a, *b), std::strong_ordering::less) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(up::compare(*b, *a), std::strong_ordering::greater);
  }
  // A leading v and build metadata after + are ignored when comparing.
  EXPECT_EQ(up::compare(*up::parse_version("v1.2.3+build.7"), *up::parse_version("1.2.3")), std::strong_ordering::equal);
  // Refused: missing or extra parts, leading zeros, empty or zero-led prerelease or build parts,
  // surrounding text, and a major too large for the integer type.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+", "-1.2.3",
                          "1.2.3-a..b", " 1.2.3", "99999999999999999999.0.0"}) {
    EXPECT_EQ(up::parse_version(bad), std::nullopt) << bad;
  }
}

TEST(DownloadUrls, HttpsEverywhereAndPlainHttpOnlyOnLoopback) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://velmora.example/downloads/updater.json", true},
      {"HTTPS://velmora.example/x", true},
      {"http://127.0.0.1:8787/downloads/updater.json", true},
      {"http://localhost/x", true},
      {"http://[::1]:9/x", true},
      {"http://velmora.example/downloads/updater.json", false},
      {"http://127.0.0.1.evil.example/x", false},
      {"http://127.0.0.1@evil.example/x", false},  // user info, then the real host
      {"http://localhost.evil.example/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///usr/bin/velmora-time", false},
      {"https:///nohost", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!up::check_download_url(c.url).has_value(), c.allowed) << c.url;
  }
}

}  // namespace
