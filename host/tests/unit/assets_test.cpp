/*
 * Tests the asset layer. content_security_policy widens connect-src only for a plain-http loopback
 * service URL. content_type_for maps extensions without regard to case. AssetTable serves entries
 * by exact path from a zlib-compressed blob. The embedded table is compared byte for byte with the
 * fixture client's files on disk, and a hand-built table shows that entries which do not inflate
 * to their recorded size are not served.
 */
#include "lib/assets/asset_table.hpp"
#include "lib/assets/csp.hpp"

#include <zlib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace orvane_desktop_lib::assets {
namespace {

// The policy returned for any service URL that is not an accepted loopback origin, the empty
// string included.
const std::string kBase =
    "default-src 'self'; connect-src 'self' https:; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "script-src 'self'";

struct PolicyCase {
  std::string service_base_url;
  std::string policy;
};

class Policy : public testing::TestWithParam<PolicyCase> {};

TEST_P(Policy, AddsOnlyALoopbackHttpServiceOrigin) {
  EXPECT_EQ(content_security_policy(GetParam().service_base_url), GetParam().policy) << GetParam().service_base_url;
}

// Builds the expected policy: origin is appended to connect-src after https:, and the rest of
// kBase is unchanged.
std::string with_connect(const std::string& origin) {
  return "default-src 'self'; connect-src 'self' https: " + origin +
         "; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Policy,
    testing::Values(PolicyCase{"https://api.velmora.example/api", kBase},
                    PolicyCase{"http://127.0.0.1:8787/api", with_connect("http://127.0.0.1:8787")},
                    PolicyCase{"http://localhost:5000", with_connect("http://localhost:5000")},
                    PolicyCase{"http://LOCALHOST/api", with_connect("http://localhost")},
                    PolicyCase{"http://[::1]:9000/api?x=1", with_connect("http://[::1]:9000")},
                    PolicyCase{"https://127.0.0.1:8787/api", kBase},
                    PolicyCase{"http://api.velmora.example/api", kBase},
                    PolicyCase{"http://127.0.0.1.evil.example:8787/api", kBase},
                    PolicyCase{"http://evil.example@127.0.0.1:8787/api", kBase},
                    PolicyCase{"http://127.0.0.1@evil.example/api", kBase},
                    PolicyCase{"http://127.0.0.1:80x/api", kBase},
                    PolicyCase{"http://[::1]evil/api", kBase},
                    PolicyCase{"http://127.0.0.2:8787/api", kBase},
                    PolicyCase{"", kBase}));

TEST(ContentType, FollowsTheExtension) {
  EXPECT_EQ(content_type_for("app.html"), "text/html");
  EXPECT_EQ(content_type_for("assets/app-wJZZNxwG.js"), "text/javascript");
  // "app.CSS" shows that the extension is matched regardless of case. A name with no extension
  // gets the generic binary type.
  EXPECT_EQ(content_type_for("assets/app.CSS"), "text/css");
  EXPECT_EQ(content_type_for("fonts/inter.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("icons/tray.png"), "image/png");
  EXPECT_EQ(content_type_for("icons/logo.svg"), "image/svg+xml");
  EXPECT_EQ(content_type_for("manifest.webmanifest"), "application/manifest+json");
  EXPECT_EQ(content_type_for("LICENSE"), "application/octet-stream");
}

// Reads in binary mode so the comparison with the embedded bytes is exact.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The table the build embedded into this test from the fixture client.
TEST(EmbeddedAssets, ServeEveryFileOfTheClientByExactPath) {
  const AssetTable& table = embedded_assets();
  // The fixture client has exactly two files.
  EXPECT_EQ(table.size(), 2u);

  auto page = table.find("/app.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->content_type, "text/html");
  EXPECT_EQ(page->bytes, read_file(std::string(VELMORA_FIXTURE_WEB) + "/app.html"));

  auto script = table.find("/fixture.js");
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->content_type, "text/javascript");
  EXPECT_EQ(script->bytes, read_file(std::string(VELMORA_FIXTURE_WEB) + "/fixture.js"));
}

TEST(EmbeddedAssets, AnythingElseIsNotFound) {
  const AssetTable& table = embedded_assets();
  // Lookups do no normalisation: dot segments, doubled or trailing slashes, changed case, an
  // encoded NUL and the bare root all miss.
  for (const char* path : {"/", "", "/missing.js", "/../app.html", "/./app.html", "//app.html", "/APP.HTML",
                           "/app.html/", "/app.html%00", "/assets/../app.html"}) {
    EXPECT_FALSE(table.find(path).has_value()) << path;
  }
}

TEST(AssetTable, ADamagedEntryIsNotServed) {
  std::string original = "console.log('hello');";
  // compressBound gives the worst-case output size. compress then sets size to the real length,
  // and the blob is trimmed to it.
  uLongf size = compressBound(static_cast<uLong>(original.size()));
  std::string blob(size, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(blob.data()), &size, reinterpret_cast<const Bytef*>(original.data()),
                     static_cast<uLong>(original.size())),
            Z_OK);
  blob.resize(size);
  // All three entries start at offset 0 and are stored without the leading slash that find is
  // given. cut.js covers only half the compressed stream. wrong-size.js declares an original size
  // 5 bytes larger than the data inflates to.
  const AssetEntry entries[] = {{"good.js", 0, blob.size(), original.size()},
                                {"cut.js", 0, blob.size() / 2, original.size()},
                                {"wrong-size.js", 0, blob.size(), original.size() + 5}};
  AssetTable table(entries, reinterpret_cast<const unsigned char*>(blob.data()));

  ASSERT_TRUE(table.find("/good.js").has_value());
  EXPECT_EQ(table.find("/good.js")->bytes, original);
  EXPECT_FALSE(table.find("/cut.js").has_value());
  EXPECT_FALSE(table.find("/wrong-size.js").has_value());
}

}  // namespace
}  // namespace orvane_desktop_lib::assets
