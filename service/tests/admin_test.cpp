// Setting an organisation up (its defaults, the template import), sign-up of
// new workspaces, the platform console and the proposal branding checks.
#include <sodium.h>

#include <array>

#include "fixture.h"

namespace velmora::testing {
namespace {

// The tests write this parameter directly to the store and read its effect through
// /api/auth/availability.
constexpr const char* kSignupSwitch = "/orvane/auth/self-serve-signup-enabled";

// Feature toggles go through the admin API, parameters are written and read straight through the
// store, and settings are read as the admin.
class AdminTest : public SignedInTest {
 protected:
  // The ASSERT aborts only this helper, so the calling test carries on after a failure.
  void setFeature(const std::string& key, bool on) {
    auto r = call("PATCH", "/api/orgs/me/features", json{{"features", {{key, on}}}}, admin_);
    ASSERT_EQ(r.status, 200) << r.raw.body;
  }
  // type is the stored kind string, such as "String" or "SecureString", kept alongside the value.
  void putParameter(const std::string& name, const std::string& value, const std::string& type) {
    store_->write([&](Tx& tx) { tx.parameters().putParameter({name, value, type}); });
  }
  // Empty when no parameter has that name, which lets tests check that a refused write created
  // nothing.
  OptString storedParameter(const std::string& name) {
    OptString value;
    store_->read([&](Tx& tx) {
      if (auto p = tx.parameters().parameter(name)) value = p->value;
    });
    return value;
  }
  // The whole organisation settings object, compared before and after refused writes.
  json settings() { return call("GET", "/api/orgs/me", "", admin_).body; }

  // A browser sign-in through the development page: where it went, and
  // the access token it leads to when it succeeded.
  std::pair<std::string, std::string> browserSignIn(const std::string& email) {
    // The development page's body holds the attempt token that the callback requires.
    auto page = call("GET", "/api/auth/smartsheet/start?region=us");
    // A form-encoded post with an origin header; the email is percent-encoded so that characters
    // such as "@" survive the form encoding.
    auto done = call("POST", "/api/auth/smartsheet/callback",
                     "attempt=" + attemptToken(page.raw.body) + "&email=" + http::percentEncode(email), "",
                     {{"origin", "http://127.0.0.1:8787"}});
    // 303 is expected both for success and for refusal; the Location tells them apart.
    EXPECT_EQ(done.status, 303);
    const std::string cookie = done.raw.get("Set-Cookie");
    // No cookie means the sign-in was refused; the Location carries the error and the token is
    // left empty.
    if (cookie.empty()) return {done.raw.get("Location"), ""};
    // Only the cookie's name=value part, before the first ';', is sent back, and the refresh call
    // exchanges it for an access token.
    auto renewed = call("POST", "/api/auth/refresh", "", "", {{"cookie", cookie.substr(0, cookie.find(';'))}});
    EXPECT_EQ(renewed.status, 200) << renewed.raw.body;
    return {done.raw.get("Location"), renewed.body.value("access_token", "")};
  }
};

// ---- Onboarding ----

TEST_F(AdminTest, SavedPreferencesReachTheSessionAtOnceAndBadValuesChangeNothing) {
  EXPECT_EQ(settings()["timerMode"], "duration");
  // The currencies feature must be on before AUD and NZD can be active, and the defaultCurrency
  // cases depend on them.
  setFeature("currencies", true);
  ASSERT_EQ(call("PUT", "/api/orgs/me/currencies", json{{"currencies", {"AUD", "NZD"}}, {"defaultCurrency", "AUD"}},
                 admin_).status, 200);
  // Taken after the currency setup, so any refused request that changed something shows up in the
  // comparison.
  const json before = settings();
  const struct {
    json body;
    const char* why;
  } refused[] = {
      {{{"name", "   "}}, "blank name"},
      {{{"timerMode", "timer"}}, "old time-entry style"},
      {{{"defaultCapacitySeconds", 0}}, "no capacity"},
      {{{"defaultCapacitySeconds", 168 * 3600 + 1}}, "more than a week"},
      {{{"weekStartDay", 8}}, "no such weekday"},
      {{{"timezone", "Mars/Base"}}, "unknown zone"},
      {{{"timezone", "../../etc/passwd"}}, "a path"},
      {{{"defaultCurrency", "XYZ"}}, "not an active currency"},
  };
  // Every refused case must answer 400. The bounds include a capacity of one second over a week
  // (168 × 3600 + 1), weekday 8, and a zone given as a relative path.
  for (const auto& c : refused) {
    auto r = call("PATCH", "/api/orgs/me/onboarding/preferences", c.body, admin_);
    EXPECT_EQ(r.status, 400) << c.why << ": " << r.raw.body;
  }
  EXPECT_EQ(settings(), before);
  EXPECT_EQ(call("PATCH", "/api/orgs/me/onboarding/preferences", json{{"name", "Mine"}}, manager_).status, 403);

  // The name is padded to test trimming, 135000 seconds is 37.5 hours, and weekStartDay 7 is
  // accepted, so 8 is the first value out of range.
  auto r = call("PATCH", "/api/orgs/me/onboarding/preferences",
                json{{"name", "  Northstar Studio "}, {"weekStartDay", 7}, {"timezone", "Australia/Adelaide"},
                     {"defaultCapacitySeconds", 135000}, {"timerMode", "clock"}, {"defaultCurrency", "NZD"}},
                admin_);
  ASSERT_EQ(r.status, 200) << r.raw.body;
  EXPECT_EQ(r.body["name"], "Northstar Studio");
  EXPECT_EQ(r.body["timerMode"], "clock");
  EXPECT_EQ(r.body["defaultCapacitySeconds"], 135000);
  EXPECT_EQ(r.body["defaultCurrency"], "NZD");
  // The very next call carries the new name and week start.
  auto me = call("GET", "/api/auth/me", "", member_);
  EXPECT_EQ(me.body["org"]["name"], "Northstar Studio");
  EXPECT_EQ(me.body["org"]["weekStartDay"], 7);
}

TEST_F(AdminTest, SkippingAndFinishingSetup) {
  EXPECT_EQ(call("POST", "/api/orgs/me/onboarding/skip", "{}", member_).status, 403);
  auto skipped = call("POST", "/api/orgs/me/onboarding/skip", "{}", admin_);
  ASSERT_EQ(skipped.status, 200) << skipped.raw.body;
  EXPECT_TRUE(skipped.body["onboardingSkippedAt"].is_string());
  EXPECT_TRUE(skipped.body["onboardingCompletedAt"].is_null());

  // Setup cannot be completed as "templates" directly; only the template import marks it that way,
  // as the import test checks.
  EXPECT_EQ(call("POST", "/api/orgs/me/onboarding/complete", json{{"setupMethod", "templates"}}, admin_).status, 400)
      << "templates finish by importing";
  auto done = call("POST", "/api/orgs/me/onboarding/complete", json{{"setupMethod", "harvest"}}, admin_);
  ASSERT_EQ(done.status, 200) << done.raw.body;
  // The completion time is the fixture clock now_, formatted as an instant.
  EXPECT_EQ(done.body["onboardingCompletedAt"], formatInstant(now_));
  EXPECT_EQ(done.body["onboardingSetupMethod"], "harvest");
  // The clock moves one second, so a second completion that overwrote the time would be visible.
  now_ += 1000;
  auto again = call("POST", "/api/orgs/me/onboarding/complete", json{{"setupMethod", "manual"}}, admin_);
  EXPECT_EQ(again.body["onboardingSetupMethod"], "harvest") << "setup finishes once";
  EXPECT_EQ(again.body["onboardingCompletedAt"], done.body["onboardingCompletedAt"]);
}

class TemplateImportTest : public AdminTest {
 protected:
  // A project row as the page sends it; 15050 is the rate in minor units.
  json projectRow(const char* client, const char* project) {
    return {{"clientName", client}, {"projectName", project}, {"projectCode", nullptr}, {"projectType", "tm"},
            {"billBy", "project"}, {"hourlyRateMinor", 15050}};
  }
  json userRow(const char* name, const char* email) {
    return {{"name", name}, {"email", email}, {"role", "member"}, {"timezone", "UTC"},
            {"weeklyCapacitySeconds", 135000}, {"hasAccessToAllFutureProjects", true}};
  }
  // Counts organisation A's rows straight from the store; any other table name gives 0.
  std::size_t count(const std::string& table) {
    std::size_t n = 0;
    store_->read([&](Tx& tx) {
      if (table == "clients") n = tx.work().clientSummaries(w_.orgA).size();
      if (table == "projects") n = tx.work().projects({w_.orgA, "all", std::nullopt}).size();
      if (table == "members") n = tx.people().members(w_.orgA, "all").size();
    });
    return n;
  }
};

// Each body has one bad row or nothing to import. All must answer 400 and leave the counts and the
// completion mark unchanged, even when the bad row comes last.
TEST_F(TemplateImportTest, OneBadRowImportsNothing) {
  setFeature("clients", true);
  const std::size_t clients = count("clients"), projects = count("projects"), members = count("members");
  const struct {
    json body;
    const char* why;
  } refused[] = {
      {{{"projects", {projectRow("Acme", "Site")}}, {"users", {userRow("Jo", "jo@alpha.test"), userRow("Bo", "bo@")}}},
       "bad email in the last row"},
      {{{"projects", {projectRow("Acme", "Site"), projectRow("", "Other")}}}, "project without a client"},
      {{{"users", {userRow("Jo", "jo@alpha.test"), userRow("Jo again", "JO@alpha.test")}}}, "duplicate email"},
      {{{"projects", {projectRow("Acme", "Site")}}, {"users", {{{"name", "Al"}, {"email", "al@alpha.test"}, {"weeklyCapacitySeconds", 0}}}}},
       "capacity out of range"},
      {{{"projects", json::array()}, {"users", json::array()}}, "nothing to import"},
  };
  for (const auto& c : refused) {
    auto r = call("POST", "/api/orgs/me/onboarding/template-import", c.body, admin_);
    EXPECT_EQ(r.status, 400) << c.why << ": " << r.raw.body;
  }
  EXPECT_EQ(count("clients"), clients);
  EXPECT_EQ(count("projects"), projects);
  EXPECT_EQ(count("members"), members);
  EXPECT_TRUE(settings()["onboardingCompletedAt"].is_null());
}

TEST_F(TemplateImportTest, ImportMatchesClientsCompletesSetupAndCanBeRepeated) {
  setFeature("clients", true);
  // "ACME" exists beforehand, so the later count of 2 shows that "acme " matched it after trimming
  // and ignoring case, while Globex was made.
  store_->write([&](Tx& tx) { tx.work().insertClient({newUuid(), w_.orgA, "ACME", "USD"}); });
  const json body = {{"projects", {projectRow("acme ", "Site rebuild"), projectRow("Globex", "Audit")}},
                     {"users", {userRow("Jo New", "Jo@New.test"), userRow("Member", "member@alpha.test")}}};
  auto first = call("POST", "/api/orgs/me/onboarding/template-import", body, admin_);
  ASSERT_EQ(first.status, 200) << first.raw.body;
  EXPECT_EQ(first.body, (json{{"projectsImported", 2}, {"usersImported", 1}, {"projectsExisting", 0},
                              {"usersExisting", 1}}));
  EXPECT_EQ(count("clients"), 2u) << "acme matched ACME by name; Globex was made";
  const auto s = settings();
  EXPECT_EQ(s["onboardingCompletedAt"], formatInstant(now_));
  EXPECT_EQ(s["onboardingSetupMethod"], "templates");
  const auto members = call("GET", "/api/members", "", admin_).body;
  bool found = false;
  for (const auto& m : members)
    if (m["email"] == "jo@new.test") {
      found = true;
      EXPECT_EQ(m["weeklyCapacitySeconds"], 135000);
    }
  EXPECT_TRUE(found) << members.dump();

  // With the same body again, every row already exists, so all counts move to the existing columns
  // and nothing is duplicated.
  auto second = call("POST", "/api/orgs/me/onboarding/template-import", body, admin_);
  ASSERT_EQ(second.status, 200) << second.raw.body;
  EXPECT_EQ(second.body, (json{{"projectsImported", 0}, {"usersImported", 0}, {"projectsExisting", 2},
                               {"usersExisting", 2}}));

  // Without client management, projects are not imported at all.
  setFeature("clients", false);
  // With client management off, a body that contains projects answers 403.
  EXPECT_EQ(call("POST", "/api/orgs/me/onboarding/template-import",
                 json{{"projects", {projectRow("Initech", "Tps")}}}, admin_).status,
            403);
  EXPECT_EQ(call("POST", "/api/orgs/me/onboarding/template-import", body, manager_).status, 403);
}

// ---- Sign-up ----

TEST_F(AdminTest, TheSignupSwitchIsOpenOnlyForTrueOrOne) {
  const struct {
    std::optional<std::string> value;
    bool open;
  } cases[] = {{std::nullopt, false}, {"false", false}, {"  TRUE ", true}, {"1", true},
               {"yes", false},        {"", false},      {"true\n", true}};
  for (const auto& c : cases) {
    if (c.value) putParameter(kSignupSwitch, *c.value, "String");
    auto r = call("GET", "/api/auth/availability");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["selfServeSignupEnabled"], c.open) << (c.value ? *c.value : "(none)");
  }
}

TEST_F(AdminTest, ANewCompanyAddressMakesAWorkspaceOnlyWhileSignupIsOpen) {
  // Counts how many of the two addresses have user records; it stays at 0 while every sign-in is
  // refused.
  const auto knownUsers = [&] {
    std::size_t n = 0;
    store_->read([&](Tx& tx) {
      for (const char* e : {"jo@northstar-studio.example", "sam@gmail.com"}) n += tx.people().userByEmail(e) ? 1 : 0;
    });
    return n;
  };
  putParameter(kSignupSwitch, "false", "String");
  EXPECT_EQ(browserSignIn("jo@northstar-studio.example").first, "/login?error=registration_closed");
  // Webmail addresses get their own error even while sign-up is closed.
  EXPECT_EQ(browserSignIn("sam@gmail.com").first, "/login?error=webmail");
  EXPECT_EQ(knownUsers(), 0u);

  putParameter(kSignupSwitch, "true", "String");
  EXPECT_EQ(browserSignIn("sam@gmail.com").first, "/login?error=webmail") << "webmail never makes a workspace";
  // The address is mixed-case, and the organisation name "Northstar Studio" is expected to come
  // from the domain "northstar-studio.example".
  const auto [location, access] = browserSignIn("Jo@Northstar-Studio.example");
  EXPECT_EQ(location, "/day");
  ASSERT_FALSE(access.empty());
  auto me = call("GET", "/api/auth/me", "", access);
  // The first user of a new workspace is its admin, in an organisation distinct from the
  // fixture's.
  EXPECT_EQ(me.body["role"], "admin");
  EXPECT_EQ(me.body["org"]["name"], "Northstar Studio");
  EXPECT_NE(me.body["org"]["id"], w_.orgA);
  auto org = call("GET", "/api/orgs/me", "", access);
  EXPECT_TRUE(org.body["onboardingCompletedAt"].is_null()) << "setup is still to do";
  EXPECT_TRUE(org.body["onboardingSkippedAt"].is_null());
  EXPECT_EQ(knownUsers(), 1u);
  // The new workspace can classify time from the start.
  auto types = call("GET", "/api/entry-types", "", access);
  ASSERT_EQ(types.status, 200);
  // Keyed by system key, so the three seeded types compare regardless of list order.
  std::map<std::string, std::array<bool, 3>> flags;
  for (const auto& t : types.body)
    flags[t["systemKey"].get<std::string>()] = {t["billable"].get<bool>(), t["paid"].get<bool>(), t["productive"].get<bool>()};
  EXPECT_EQ(flags, (std::map<std::string, std::array<bool, 3>>{{"billable_work", {true, true, true}},
                                                              {"internal_work", {false, true, true}},
                                                              {"leave", {false, true, false}}}));
  // Signing in again uses the same workspace.
  auto again = call("GET", "/api/auth/me", "", browserSignIn("jo@northstar-studio.example").second);
  EXPECT_EQ(again.body["org"]["id"], me.body["org"]["id"]);
}

// ---- Platform console ----

class PlatformTest : public AdminTest {
 protected:
  // The signup switch and one SecureString are stored here, which gives the listing test exactly
  // two parameters.
  void SetUp() override {
    AdminTest::SetUp();
    store_->write([&](Tx& tx) { tx.people().setPlatformAdmin(w_.admin.id, true); });
    putParameter(kSignupSwitch, "false", "String");
    putParameter("/orvane/integrations/harvest/client-secret", "s3cret-value", "SecureString");
  }
};

// The POST adds the outsider as a second platform admin before the final DELETE removes the
// fixture admin, so that DELETE is not refused as removing the last one.
TEST_F(PlatformTest, EveryConsoleCallNeedsAPlatformAdmin) {
  const struct {
    const char* method;
    std::string path;
    json body;
  } calls[] = {
      {"GET", "/api/platform/ssm-parameters", nullptr},
      {"PUT", "/api/platform/ssm-parameters", {{"name", kSignupSwitch}, {"value", "true"}, {"type", "String"}}},
      {"GET", "/api/platform/orgs", nullptr},
      {"GET", "/api/platform/orgs/" + w_.orgB + "/features", nullptr},
      {"PATCH", "/api/platform/orgs/" + w_.orgB + "/features", {{"features", {{"clients", false}}}}},
      {"GET", "/api/platform/admins", nullptr},
      {"POST", "/api/platform/admins", {{"email", w_.outsider.email}}},
      {"DELETE", "/api/platform/admins/" + w_.admin.id, nullptr},
  };
  for (const auto& c : calls) {
    const std::string body = c.body.is_null() ? "" : c.body.dump();
    for (const auto* token : {&manager_, &member_}) {
      auto r = call(c.method, c.path, body, *token);
      EXPECT_EQ(r.status, 403) << c.method << " " << c.path;
      EXPECT_EQ(r.body["code"], "PLATFORM_ADMIN_REQUIRED");
    }
    auto allowed = call(c.method, c.path, body, admin_);
    // Less than 300 accepts both 200 and 204 answers.
    EXPECT_LT(allowed.status, 300) << c.method << " " << c.path << " " << allowed.raw.body;
  }
}

// The refused calls' statuses are ignored here; only the unchanged parameter, features and
// one-entry admin list are checked.
TEST_F(PlatformTest, RefusedConsoleWritesChangeNothing) {
  const json features = call("GET", "/api/platform/orgs/" + w_.orgB + "/features", "", admin_).body;
  call("PUT", "/api/platform/ssm-parameters", json{{"name", kSignupSwitch}, {"value", "true"}, {"type", "String"}},
       manager_);
  call("PATCH", "/api/platform/orgs/" + w_.orgB + "/features", json{{"features", {{"clients", false}}}}, member_);
  call("POST", "/api/platform/admins", json{{"email", w_.manager.email}}, manager_);
  EXPECT_EQ(storedParameter(kSignupSwitch), "false");
  EXPECT_EQ(call("GET", "/api/platform/orgs/" + w_.orgB + "/features", "", admin_).body, features);
  EXPECT_EQ(call("GET", "/api/platform/admins", "", admin_).body.size(), 1u);
}

TEST_F(PlatformTest, SecureStringsAreNeverSentNorWritten) {
  const std::string secret = "/orvane/integrations/harvest/client-secret";
  auto list = call("GET", "/api/platform/ssm-parameters", "", admin_);
  ASSERT_EQ(list.status, 200);
  // Searches the raw text, so the secret cannot appear anywhere in the response, not only in the
  // parsed values.
  EXPECT_EQ(list.raw.body.find("s3cret-value"), std::string::npos) << list.raw.body;
  ASSERT_EQ(list.body.size(), 2u);
  EXPECT_EQ(list.body[0]["name"], kSignupSwitch);  // names in byte order
  EXPECT_EQ(list.body[0]["value"], "false");
  EXPECT_EQ(list.body[1]["name"], secret);
  // A SecureString's name and type are listed, but its value is null.
  EXPECT_TRUE(list.body[1]["value"].is_null());
  EXPECT_EQ(list.body[1]["type"], "SecureString");

  const struct {
    json body;
    int status;
  } writes[] = {
      {{{"name", secret}, {"value", "stolen"}, {"type", "String"}}, 403},
      {{{"name", secret}, {"value", "stolen"}, {"type", "SecureString"}}, 403},
      {{{"name", "/orvane/new/secret"}, {"value", "x"}, {"type", "SecureString"}}, 403},
      {{{"name", "/other/app/setting"}, {"value", "x"}, {"type", "String"}}, 400},
      {{{"name", "/orvane/../etc"}, {"value", "x"}, {"type", "String"}}, 400},
      {{{"name", "/orvane/x"}, {"value", "x"}, {"type", "Number"}}, 400},
      {{{"name", "/orvane/support/regions"}, {"value", "us,eu"}, {"type", "StringList"}}, 200},
      {{{"name", kSignupSwitch}, {"value", "true"}, {"type", "String"}}, 200},
  };
  // SecureStrings can be neither overwritten nor created (403). Names outside "/orvane/", names
  // containing "..", and the type Number answer 400. The last write opens sign-up, which
  // availability confirms below.
  for (const auto& w : writes) {
    auto r = call("PUT", "/api/platform/ssm-parameters", w.body, admin_);
    EXPECT_EQ(r.status, w.status) << w.body << " " << r.raw.body;
  }
  EXPECT_EQ(storedParameter(secret), "s3cret-value");
  EXPECT_FALSE(storedParameter("/orvane/new/secret"));
  EXPECT_EQ(storedParameter("/orvane/support/regions"), "us,eu");
  EXPECT_EQ(call("GET", "/api/auth/availability").body["selfServeSignupEnabled"], true);
}

TEST_F(PlatformTest, OrganisationFeaturesAndAdministrators) {
  auto orgs = call("GET", "/api/platform/orgs", "", admin_);
  ASSERT_EQ(orgs.body.size(), 2u);
  EXPECT_EQ(orgs.body[0]["name"], "Alpha Co");
  EXPECT_EQ(orgs.body[1]["orgId"], w_.orgB);

  auto switched = call("PATCH", "/api/platform/orgs/" + w_.orgB + "/features",
                       json{{"features", {{"clients", false}}}}, admin_);
  ASSERT_EQ(switched.status, 200) << switched.raw.body;
  // Turning clients off for B reports time_import as blocked by clients.
  EXPECT_EQ(switched.body["states"]["time_import"]["blockedBy"], json::array({"clients"}));
  // Organisation B's own user sees the change, while A's own view of clients matches the platform
  // view of A.
  const std::string beta = signIn(w_.otherOrgUser).access;
  EXPECT_EQ(call("GET", "/api/orgs/me/features", "", beta).body["states"]["clients"]["enabled"], false);
  EXPECT_EQ(call("GET", "/api/orgs/me/features", "", admin_).body["states"]["clients"]["orgEnabled"],
            call("GET", "/api/platform/orgs/" + w_.orgA + "/features", "", admin_).body["states"]["clients"]["orgEnabled"]);
  EXPECT_EQ(call("GET", "/api/platform/orgs/" + newUuid() + "/features", "", admin_).status, 404);

  EXPECT_EQ(call("POST", "/api/platform/admins", json{{"email", "nobody@alpha.test"}}, admin_).status, 404);
  for (int i = 0; i < 2; ++i) {  // adding twice is harmless
    // The email is trimmed and matched without regard to case. Both calls answer 200 with the same
    // id, and the admin list stays at two.
    auto added = call("POST", "/api/platform/admins", json{{"email", " Member@Alpha.test"}}, admin_);
    ASSERT_EQ(added.status, 200) << added.raw.body;
    EXPECT_EQ(added.body["id"], w_.member.id);
  }
  EXPECT_EQ(call("GET", "/api/platform/admins", "", admin_).body.size(), 2u);
  EXPECT_EQ(call("GET", "/api/platform/orgs", "", member_).status, 200) << "the right applies from the next call";

  // The member, now a platform admin, removes the fixture admin, who is refused from then on.
  EXPECT_EQ(call("DELETE", "/api/platform/admins/" + w_.admin.id, "", member_).status, 204);
  EXPECT_EQ(call("GET", "/api/platform/orgs", "", admin_).status, 403);
  // The member is now the only platform admin. The manager, never an admin, answers 404.
  auto last = call("DELETE", "/api/platform/admins/" + w_.member.id, "", member_);
  EXPECT_EQ(last.status, 409);
  EXPECT_EQ(last.body["code"], "LAST_PLATFORM_ADMIN");
  EXPECT_EQ(call("DELETE", "/api/platform/admins/" + w_.manager.id, "", member_).status, 404);
}

// ---- Proposal branding ----

std::string dataUrl(const std::string& type, std::string bytes, std::size_t size = 0) {
  // Pads with zero bytes up to size, so the 16-byte png header becomes an image of exactly 500000
  // or 500001 bytes.
  if (bytes.size() < size) bytes.resize(size, '\0');
  // The encoded length counts a terminating NUL, which is removed after encoding.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return "data:image/" + type + ";base64," + out;
}

TEST_F(AdminTest, BrandingIsCheckedByTheServiceWhateverThePageSends) {
  setFeature("proposal_branding", true);
  // Lengths are given explicitly because these headers contain zero bytes, which would otherwise
  // end the strings early.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const std::string jpeg("\xff\xd8\xff\xe0\0\x10JFIF", 10);
  const std::string webp("RIFF\x24\0\0\0WEBPVP8 ", 16);
  const std::string gif = "GIF89a\x01\0\x01\0";
  // The 40-character label is 38 x's plus two multi-byte characters, 43 bytes in UTF-8, so the
  // limit counts characters rather than bytes. A png label on gif bytes is refused, so the content
  // must match the declared type.
  const struct {
    const char* what;
    json body;
    int status;
  } cases[] = {
      {"png", {{"proposal_logo_data_url", dataUrl("png", png)}}, 200},
      {"jpeg", {{"proposal_logo_data_url", dataUrl("jpeg", jpeg)}}, 200},
      {"webp", {{"proposal_logo_data_url", dataUrl("webp", webp)}}, 200},
      {"png of exactly 500 000 bytes", {{"proposal_logo_data_url", dataUrl("png", png, 500000)}}, 200},
      {"png over 500 000 bytes", {{"proposal_logo_data_url", dataUrl("png", png, 500001)}}, 400},
      {"gif", {{"proposal_logo_data_url", dataUrl("gif", gif)}}, 400},
      {"svg", {{"proposal_logo_data_url", dataUrl("svg+xml", "<svg onload='alert(1)'/>")}}, 400},
      {"gif labelled png", {{"proposal_logo_data_url", dataUrl("png", gif)}}, 400},
      {"not base64", {{"proposal_logo_data_url", "data:image/png;base64,@@@@"}}, 400},
      {"label of 40 characters", {{"proposal_label", std::string(38, 'x') + "é€"}}, 200},
      {"label of 41 characters", {{"proposal_label", std::string(41, 'x')}}, 400},
      {"short colour", {{"proposal_accent_color", "#abc"}}, 400},
      {"named colour", {{"proposal_accent_color", "red"}}, 400},
      {"script website", {{"proposal_website", "javascript:alert(1)"}}, 400},
      {"ftp website", {{"proposal_website", "ftp://files.example"}}, 400},
      {"web website", {{"proposal_website", "https://northstar.example/about"}}, 200},
      {"negative rate", {{"default_hourly_rate_minor", -1}}, 400},
      {"fractional rate", {{"default_hourly_rate_minor", 150.5}}, 400},
  };
  for (const auto& c : cases) {
    const json before = settings();
    auto r = call("PATCH", "/api/orgs/me", c.body, admin_);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.raw.body.substr(0, 300);
    // Only refused cases are compared, since accepted ones do change the settings.
    if (c.status != 200) {
      EXPECT_EQ(settings(), before) << c.what;
    }
  }
  auto colour = call("PATCH", "/api/orgs/me", json{{"proposal_accent_color", "#a1b2c3"}}, admin_);
  // The colour is stored upper-cased.
  EXPECT_EQ(colour.body["proposalAccentColor"], "#A1B2C3");
}

}  // namespace
}  // namespace velmora::testing
