// Pure pieces tested directly: calendar maths, routing, rules, parsing.
#include <gtest/gtest.h>

#include "api/commands.h"
#include "api/error.h"
#include "auth/signin_page.h"
#include "config.h"
#include "domain/features.h"
#include "domain/time_rules.h"
#include "http/message.h"
#include "http/router.h"
#include "http/static_files.h"
#include "util/crypto.h"
#include "util/dates.h"
#include "util/json_writer.h"
#include "domain/records.h"
#include <nlohmann/json.hpp>

namespace velmora {
namespace {

TEST(Dates, ParsesOnlyRealCalendarDays) {
  // Only zero-padded YYYY-MM-DD strings that name real days are accepted. The leap day exists in
  // 2024 but not in 2023, month 13, a one-digit month and full-width digits are refused, and
  // adding 1 to a day number rolls over into a new year.
  EXPECT_TRUE(parseDate("2024-02-29"));
  EXPECT_FALSE(parseDate("2023-02-29"));
  EXPECT_FALSE(parseDate("2024-13-01"));
  EXPECT_FALSE(parseDate("2024-1-01"));
  EXPECT_FALSE(parseDate("２０２４-01-01"));
  EXPECT_EQ(formatDate(*parseDate("1999-12-31") + 1), "2000-01-01");
}

TEST(Dates, WeekStartsFollowTheChosenDay) {
  // Week starts use ISO weekday numbers, Monday 1 to Sunday 7. With Monday as the first day,
  // Sunday 2026-06-14 goes back six days to 06-08. With Sunday first, that Sunday starts its own
  // week, and Saturday 06-13 goes back six days to 06-07.
  const auto sunday = *parseDate("2026-06-14");
  EXPECT_EQ(isoWeekday(sunday), 7);
  EXPECT_EQ(formatDate(weekStartOf(sunday, 1)), "2026-06-08");
  EXPECT_EQ(formatDate(weekStartOf(sunday, 7)), "2026-06-14");
  EXPECT_EQ(formatDate(weekStartOf(*parseDate("2026-06-13"), 7)), "2026-06-07");
}

TEST(Dates, InstantsAndTimesOfDay) {
  // Instants are formatted as UTC with milliseconds. Times of day become seconds since midnight:
  // "9:05" gives 32,700. The hour may have one digit, but minutes need two, and 24:00 and minute
  // 60 are refused.
  EXPECT_EQ(formatInstant(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(formatInstant(1781000000123), "2026-06-09T10:13:20.123Z");
  EXPECT_EQ(parseTimeOfDay("9:05"), 9 * 3600 + 300);
  EXPECT_EQ(parseTimeOfDay("23:59:59"), 86399);
  EXPECT_FALSE(parseTimeOfDay("24:00"));
  EXPECT_FALSE(parseTimeOfDay("12:5"));
  EXPECT_FALSE(parseTimeOfDay("12:60"));
}

TEST(Dates, LocalDayDependsOnTheZone) {
  const Millis lateUtc = 1781045000000;  // 2026-06-09T22:43Z
  EXPECT_EQ(formatDate(localDateIn("UTC", lateUtc)), "2026-06-09");
  // Sydney is ahead of UTC, so 22:43 UTC is already the next day there. A zone given as a relative
  // path yields the UTC day.
  EXPECT_EQ(formatDate(localDateIn("Australia/Sydney", lateUtc)), "2026-06-10");
  EXPECT_EQ(formatDate(localDateIn("../../etc/passwd", lateUtc)), "2026-06-09");
}

TEST(Router, LiteralSegmentsWinAndParamsAreCaptured) {
  http::Router<int> r;
  // The parameter route is added before the literal one, so the literal "recent" wins whatever the
  // order of adding.
  r.add("GET", "/time-entries/:id", 1);
  r.add("GET", "/time-entries/recent", 2);
  r.add("PATCH", "/time-entries/:id", 3);
  auto m = r.match("GET", "/time-entries/recent");
  ASSERT_TRUE(m.handler);
  EXPECT_EQ(*m.handler, 2);
  m = r.match("PATCH", "/time-entries/abc");
  ASSERT_TRUE(m.handler);
  EXPECT_EQ(m.params["id"], "abc");
  m = r.match("DELETE", "/time-entries/abc");
  // When a path is known but its method is not, there is no handler and pathKnown stays true, so a
  // wrong method can be told apart from an unknown path.
  EXPECT_FALSE(m.handler);
  EXPECT_TRUE(m.pathKnown);
}

TEST(Http, FormAndTargetDecoding) {
  // %2B decodes to +, %40 to @ and + to a space. The first value of a repeated key is kept, and a
  // pair with a malformed escape is dropped.
  auto form = http::parseFormEncoded("email=a%2Bb%40x.test&name=A+B&email=second&bad=%zz");
  EXPECT_EQ(form["email"], "a+b@x.test");
  EXPECT_EQ(form["name"], "A B");
  EXPECT_FALSE(form.count("bad"));
  http::Request req;
  // The path is percent-decoded and the query split, and an empty value such as "to=" is allowed.
  // An encoded NUL or a cut-off escape makes the whole target fail.
  EXPECT_TRUE(http::splitTarget("/api/x%20y?from=2026-01-01&to=", req));
  EXPECT_EQ(req.path, "/api/x y");
  EXPECT_EQ(req.query["from"], "2026-01-01");
  EXPECT_FALSE(http::splitTarget("/a%00b", req));
  EXPECT_FALSE(http::splitTarget("/a%4", req));
}

TEST(StaticFiles, PathsStayInsideTheirRoot) {
  // The folder name carries the process id, so test processes running in parallel do not share a
  // root.
  const auto root = std::filesystem::temp_directory_path() / ("velmora-root-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "assets");
  EXPECT_TRUE(http::safeJoin(root.string(), "/assets/app.js"));
  EXPECT_FALSE(http::safeJoin(root.string(), "/../etc/passwd"));
  EXPECT_FALSE(http::safeJoin(root.string(), "/assets/../../etc/passwd"));
  // Parent steps are refused even after a real folder, and so are backslash separators.
  EXPECT_FALSE(http::safeJoin(root.string(), "/a\\..\\b"));
  // A link inside the root that points outside is also refused, so the check goes by where a path
  // really leads, not by its text.
  std::filesystem::create_directory_symlink("/etc", root / "escape");
  EXPECT_FALSE(http::safeJoin(root.string(), "/escape/passwd"));
  std::filesystem::remove_all(root);
}

TEST(Features, DependenciesBlockAndReportTheirKeys) {
  // Turning smartsheet off disables smartsheet.sheet_tracking even though that feature's own
  // switch is on, and blockedBy names the switch doing the blocking.
  auto states = resolveFeatures({{"smartsheet", false}, {"budgets", true}});
  EXPECT_FALSE(states["smartsheet.sheet_tracking"].enabled);
  EXPECT_TRUE(states["smartsheet.sheet_tracking"].orgEnabled);
  EXPECT_EQ(states["smartsheet.sheet_tracking"].blockedBy, std::vector<std::string>{"smartsheet"});
  // Blocked through a chain: reporting.work_items needs sheet tracking.
  EXPECT_FALSE(states["reporting.work_items"].enabled);
  // Down a chain, blockedBy names the direct dependency, not the switch at the root.
  EXPECT_EQ(states["reporting.work_items"].blockedBy, std::vector<std::string>{"smartsheet.sheet_tracking"});
  EXPECT_TRUE(states["reporting"].enabled);
  EXPECT_TRUE(states["clients"].enabled) << "unset switches count as on";
}

TEST(TimeRules, BillableComesFromProjectThenAllocationThenActivity) {
  // The project's bill-by "none" overrides a billable allocation. A default project takes the
  // allocation's value, and with no allocation the task's defaultBillable decides.
  Project tm;
  Project none;
  none.billBy = "none";
  Task task;
  task.defaultBillable = false;
  TaskAssignment billableAllocation;
  billableAllocation.billable = true;
  EXPECT_FALSE(decideBillable(none, billableAllocation, task));
  EXPECT_TRUE(decideBillable(tm, billableAllocation, task));
  EXPECT_FALSE(decideBillable(tm, std::nullopt, task));
}

TEST(TimeRules, TargetInForceIsTheLatestStartedSchedule) {
  // The schedule in force is the one with the latest effectiveFrom on or before the date, and
  // dates before every schedule get nullptr. Monday 2026-06-08 falls under the second schedule,
  // and targetOn returns the 200 stored in slot 0.
  std::vector<TargetSchedule> s(2);
  s[0].effectiveFrom = "2026-01-01";
  s[0].seconds[0] = 100;
  s[1].effectiveFrom = "2026-06-01";
  s[1].seconds[0] = 200;
  EXPECT_EQ(scheduleInForce(s, "2025-12-31"), nullptr);
  EXPECT_EQ(scheduleInForce(s, "2026-05-31")->seconds[0], 100);
  EXPECT_EQ(targetOn(scheduleInForce(s, "2026-06-08"), *parseDate("2026-06-08")).first, 200);
}

TEST(TimeRules, StreakSkipsDaysOffAndWaitsForToday) {
  std::vector<TargetSchedule> s(1);
  s[0].effectiveFrom = "2000-01-01";
  // A weekly capacity of 18,000 seconds is spread as one hour on each weekday and nothing at the
  // weekend.
  s[0].seconds = derivedFromCapacity(5 * 3600).seconds;  // one hour Monday to Friday
  const DayNumber tuesday = *parseDate("2026-06-09");
  // Today not yet met; Monday met; weekend skipped; Friday met; Thursday missed.
  std::vector<DayLog> logs = {{1800, 0}, {3600, 0}, {0, 0}, {0, 0}, {3600, 0}, {0, 0}, {3600, 0}};
  auto p = computeProgress(s, tuesday, logs);
  // Today's 1800 of 3600 seconds does not break the streak, and the zero-target weekend is
  // skipped. Monday and Friday count, and the missed Thursday ends the streak at 2.
  EXPECT_EQ(p.streakDays, 2);
  EXPECT_EQ(p.totalTarget, 3600);
  // 1800 tracked against today's 3600 gives 0.5, and the billable target of 2880 is 80% of 3600.
  EXPECT_DOUBLE_EQ(p.totalFraction, 0.5);
  EXPECT_EQ(p.billableTarget, 2880);
}

TEST(Commands, TrackLogDerivesDurationFromRanges) {
  auto body = api::Body::parse(R"({"region":"us","sheet":"1","row":2,"spent_date":"2026-06-09","started_time":"22:00","ended_time":"01:30"})");
  // An end time before the start time crosses midnight, so 22:00 to 01:30 is 3.5 hours, 12,600
  // seconds. The row may be given as a number or as a string.
  EXPECT_EQ(api::parseTrackLog(body).hoursSeconds, 12600);
  auto zero = api::Body::parse(R"({"region":"us","sheet":"1","row":"2","spent_date":"2026-06-09","hours_seconds":0})");
  // Zero hours, an unknown region and a sheet id with anything other than digits each raise
  // ApiError.
  EXPECT_THROW(api::parseTrackLog(zero), api::ApiError);
  auto region = api::Body::parse(R"({"region":"ca","sheet":"1","row":"2","spent_date":"2026-06-09","hours_seconds":60})");
  EXPECT_THROW(api::parseTrackLog(region), api::ApiError);
  auto sheet = api::Body::parse(R"({"region":"us","sheet":"1; DROP","row":"2","spent_date":"2026-06-09","hours_seconds":60})");
  EXPECT_THROW(api::parseTrackLog(sheet), api::ApiError);
}

TEST(Commands, UpdateDistinguishesNullFromAbsent) {
  // Each field records whether it was sent separately from its value, so notes set to null means
  // clearing them while a missing field means leaving it alone. spent_date may not be null.
  auto cmd = api::parseUpdateEntry(api::Body::parse(R"({"notes":null})"));
  EXPECT_TRUE(cmd.notes.present);
  EXPECT_FALSE(cmd.notes.value);
  EXPECT_FALSE(cmd.hoursSeconds.present);
  EXPECT_THROW(api::parseUpdateEntry(api::Body::parse(R"({"spent_date":null})")), api::ApiError);
}

TEST(Commands, FuzzEntryNeverThrows) {
  // Every command parser must turn malformed, overflowing or broken-encoding input into errors,
  // never exceptions.
  for (const char* input : {"", "{", "null", "[]", "{\"hours_seconds\":1e400}", "{\"project_id\":{}}",
                            "\xff\xfe", "{\"row\":18446744073709551615}", "{\"notes\":\"\\ud800\"}"})
    EXPECT_NO_THROW(api::validateAllCommandKinds(input));
  // "{}" yields 1 because the empty update is the only kind that accepts it.
  EXPECT_EQ(api::validateAllCommandKinds("{}"), 1) << "an empty update is valid";
  // 200,000 nested arrays check that deep nesting does not exhaust the stack.
  const std::string deep = "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  EXPECT_NO_THROW(api::validateAllCommandKinds(deep));
}

TEST(Crypto, ProofKeyIsBase64UrlOfSha256) {
  // Expected value computed with another implementation (Python's hashlib).
  EXPECT_EQ(proofKeyChallenge("dBjftJeZ4CVP-mJ92K9hbtnR5WkcSCDsgJcSHJjGuzu7Q-4-nX5M"),
            "SXNQgZnHQn7RXYdNdJx0QeOJLEljgvEc6zvfI-g1gb4");
  // This form uses the standard alphabet with padding, unlike the URL-safe unpadded form of the
  // proof key.
  EXPECT_EQ(sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=") << "padded standard base64";
  // 43 characters is the unpadded base64url length of 32 bytes.
  EXPECT_EQ(randomToken().size(), 43u);
  EXPECT_NE(randomToken(), randomToken());
  EXPECT_TRUE(isUuid(newUuid()));
  // Position 14 is the UUID version digit, which is 4 for random UUIDs.
  EXPECT_EQ(newUuid()[14], '4');
}

TEST(JsonWriter, EscapesSoThatTextRoundTrips) {
  const std::string tricky = "quote \" backslash \\ newline \n tab \t bell \x07 caf\xc3\xa9 \xe2\x80\x94 end";
  std::string out;
  JsonWriter w(out);
  // An empty OptString is written as null, and instantField uses the same format as formatInstant.
  w.beginObject().field("a", tricky).field("n", std::int64_t{-5}).field("none", OptString{}).instantField("t", Millis{0}).endObject();
  const auto parsed = nlohmann::json::parse(out);
  EXPECT_EQ(parsed["a"], tricky);
  EXPECT_EQ(parsed["n"], -5);
  EXPECT_TRUE(parsed["none"].is_null());
  EXPECT_EQ(parsed["t"], "1970-01-01T00:00:00.000Z");
}

// Text is checked several bytes at a time: every character that must be
// escaped is tried at every place within and across those words.
TEST(JsonWriter, EscapesAtEveryOffset) {
  // The NUL is built with std::string(1, '\0') because a "\0" literal would become an empty
  // string.
  const std::string specials[] = {"\"", "\\", "\n", "\t", "\r", std::string(1, '\0'), "\x01", "\x1f"};
  for (const auto& special : specials)
    for (std::size_t at = 0; at < 18; ++at) {
      std::string text = "plain-text-of-eighteen";
      text.insert(at, special);
      std::string out;
      JsonWriter w(out);
      // The same text is also written as a key, which checks that keys are escaped like values.
      w.beginObject().field("k", text).field(text, true).endObject();
      const auto parsed = nlohmann::json::parse(out);
      EXPECT_EQ(parsed["k"], text) << "offset " << at;
      EXPECT_EQ(parsed[text], true) << "a key needing escapes, offset " << at;
    }
  // Bytes of 0x7f and above and plain punctuation are written as they are.
  std::string out;
  // JSON requires escapes only below 0x20, so DEL and UTF-8 bytes pass through unchanged.
  JsonWriter(out).value(std::string_view("caf\xc3\xa9 \x7f ~!#$%&'()*+,-./09:;<=>?@[]^_`{|}"));
  EXPECT_EQ(out, "\"caf\xc3\xa9 \x7f ~!#$%&'()*+,-./09:;<=>?@[]^_`{|}\"");
  out.clear();
  // -1 ms formats as the last millisecond of 1969, so instants before the epoch round down rather
  // than toward zero.
  JsonWriter(out).beginArray().value("a\"b\\c").instant(Millis{-1}).endArray();
  EXPECT_EQ(out, R"(["a\"b\\c","1969-12-31T23:59:59.999Z"])");
}

TEST(SignInPage, EscapesMarkup) {
  // Each of the five characters <, >, ", ' and & is replaced, and & itself appears only as &amp;
  // in the output.
  EXPECT_EQ(auth::htmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(Options, ParseListenAndDefaults) {
  std::string error;
  // parseOptions returns nothing on failure and writes the reason into error.
  auto o = parseOptions({"--listen", "0.0.0.0:9000", "--demo", "--db", "/tmp/x.db"}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->host, "0.0.0.0");
  EXPECT_EQ(o->port, 9000);
  EXPECT_TRUE(o->demo);
  EXPECT_FALSE(parseOptions({"--listen", "nohost"}, error));
  // Port 70000 is above 65535 and is refused.
  EXPECT_FALSE(parseOptions({"--listen", "h:70000"}, error));
  EXPECT_FALSE(parseOptions({"--bogus"}, error));
  EXPECT_FALSE(o->devSignIn) << "the development sign-in is off unless asked for";
  EXPECT_TRUE(parseOptions({"--dev-sign-in"}, error)->devSignIn);
  auto remote = parseOptions({"--dev-sign-in", "--allow-remote-sign-in"}, error);
  ASSERT_TRUE(remote);
  EXPECT_TRUE(remote->signInFromAnyAddress);
  // --allow-remote-sign-in is refused without --dev-sign-in, and the error names the missing
  // option.
  EXPECT_FALSE(parseOptions({"--allow-remote-sign-in"}, error)) << "opening up a sign-in that is off";
  EXPECT_NE(error.find("--dev-sign-in"), std::string::npos);
  // The first argument is used only when it is an absolute path; otherwise the home folder's
  // .local/share is used.
  EXPECT_EQ(defaultDatabasePath("/data", "/home/u"), "/data/velmora-time/service.db");
  EXPECT_EQ(defaultDatabasePath(nullptr, "/home/u"), "/home/u/.local/share/velmora-time/service.db");
  EXPECT_EQ(defaultDatabasePath("relative", "/home/u"), "/home/u/.local/share/velmora-time/service.db");
}

TEST(Options, WebOriginOfCustomerLinks) {
  // A trailing slash is stripped and IPv6 hosts keep their brackets. A missing scheme or a scheme
  // other than http(s), an empty host, a path, a query and user info are each refused.
  const struct {
    const char* value;
    const char* stored;  // null: refused
  } cases[] = {
      {"https://time.example.com", "https://time.example.com"},
      {"https://time.example.com/", "https://time.example.com"},
      {"http://127.0.0.1:5173", "http://127.0.0.1:5173"},
      {"http://[::1]:8787", "http://[::1]:8787"},
      {"time.example.com", nullptr},
      {"ftp://time.example.com", nullptr},
      {"https://", nullptr},
      {"https://time.example.com/app", nullptr},
      {"https://evil.test?x=", nullptr},
      {"https://user@evil.test", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string error;
    const auto o = parseOptions({"--web-origin", c.value}, error);
    if (!c.stored) {
      EXPECT_FALSE(o);
      EXPECT_NE(error.find("--web-origin"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->webOrigin, c.stored);
  }
  std::string error;
  EXPECT_EQ(parseOptions({}, error)->webOrigin, "") << "none given: the listen address, once bound";
  // listenOrigin puts brackets around IPv6 hosts so the port stays unambiguous.
  EXPECT_EQ(listenOrigin("127.0.0.1", 8787), "http://127.0.0.1:8787");
  EXPECT_EQ(listenOrigin("::1", 9000), "http://[::1]:9000");
}

TEST(Options, SandboxesAndTheSecretKeyFile) {
  // Sandbox hosts must be literal loopback addresses, so "localhost" and wildcard addresses fail.
  // Port 0 and port 65535 are allowed. Names are lower-case letters and hyphens, and each name may
  // appear only once.
  const struct {
    std::vector<std::string> args;
    std::vector<SandboxAddress> sandboxes;  // when accepted
    const char* error;                      // nullptr: accepted
  } cases[] = {
      {{}, {}, nullptr},
      {{"--sandbox", "xero=127.0.0.1:0"}, {{"xero", "127.0.0.1", 0}}, nullptr},
      {{"--sandbox", "harvest=127.0.0.5:9100", "--sandbox", "xero=[::1]:0"},
       {{"harvest", "127.0.0.5", 9100}, {"xero", "::1", 0}},
       nullptr},
      {{"--sandbox", "smartsheet-eu=127.0.0.1:65535"}, {{"smartsheet-eu", "127.0.0.1", 65535}}, nullptr},
      {{"--sandbox", "xero=127.0.0.1:0", "--sandbox", "xero=127.0.0.1:9"}, {}, "--sandbox xero is given twice"},
      {{"--sandbox", "xero=0.0.0.0:0"}, {}, "0.0.0.0 is not a loopback address"},
      {{"--sandbox", "xero=192.168.1.2:80"}, {}, "192.168.1.2 is not a loopback address"},
      {{"--sandbox", "xero=[::]:0"}, {}, ":: is not a loopback address"},
      {{"--sandbox", "xero=localhost:0"}, {}, "localhost is not a loopback address"},
      {{"--sandbox", "xero=127.0.0.1"}, {}, "--sandbox expects NAME=HOST:PORT"},
      {{"--sandbox", "xero=127.0.0.1:"}, {}, "--sandbox expects NAME=HOST:PORT"},
      {{"--sandbox", "xero=127.0.0.1:70000"}, {}, "--sandbox expects NAME=HOST:PORT"},
      {{"--sandbox", "127.0.0.1:0"}, {}, "--sandbox expects NAME=HOST:PORT"},
      {{"--sandbox", "=127.0.0.1:0"}, {}, "is not a sandbox name"},
      {{"--sandbox", "Xero=127.0.0.1:0"}, {}, "is not a sandbox name"},
      {{"--sandbox", "../x=127.0.0.1:0"}, {}, "is not a sandbox name"},
      {{"--sandbox"}, {}, "--sandbox needs a value"},
      {{"--secret-key-file", ""}, {}, "--secret-key-file needs a path"},
      {{"--secret-key-file"}, {}, "--secret-key-file needs a value"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto o = parseOptions(c.args, error);
    // The last argument identifies the case in failure messages.
    const std::string given = c.args.empty() ? "(none)" : c.args.back();
    if (c.error) {
      EXPECT_FALSE(o) << given;
      EXPECT_NE(error.find(c.error), std::string::npos) << given << ": " << error;
    } else {
      ASSERT_TRUE(o) << given << ": " << error;
      EXPECT_EQ(o->sandboxes, c.sandboxes) << given;
    }
  }
  std::string error;
  auto o = parseOptions({"--secret-key-file", "/etc/velmora/service.key", "--demo"}, error);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->secretKeyFile, "/etc/velmora/service.key");
  // With --demo alone, parsing adds no sandboxes.
  EXPECT_TRUE(o->sandboxes.empty()) << "--demo adds sandboxes only once the known kinds are known";
  // An empty secretKeyFile means the key file's default place, beside the database.
  EXPECT_EQ(parseOptions({}, error)->secretKeyFile, "") << "empty: the default beside the database";
}

TEST(Options, BackgroundJobs) {
  // By default jobs are on with 2 workers and a 60-second lease. Workers range from 1 to 8 and the
  // lease from 1 to 86,400 seconds, and empty or non-numeric values fail. The worker and lease
  // figures in failing cases are never checked.
  const struct {
    std::vector<std::string> args;
    bool jobs;
    unsigned workers, leaseSeconds;  // when accepted
    const char* error;               // nullptr: accepted
  } cases[] = {
      {{}, true, 2, 60, nullptr},
      {{"--jobs", "off"}, false, 2, 60, nullptr},
      {{"--jobs", "on", "--job-workers", "8", "--job-lease", "2"}, true, 8, 2, nullptr},
      {{"--job-lease", "86400", "--job-workers", "1"}, true, 1, 86400, nullptr},
      {{"--jobs", "no"}, true, 0, 0, "--jobs expects on or off"},
      {{"--jobs"}, true, 0, 0, "--jobs needs a value"},
      {{"--job-workers", "0"}, true, 0, 0, "--job-workers expects a number from 1 to 8"},
      {{"--job-workers", "9"}, true, 0, 0, "--job-workers expects a number from 1 to 8"},
      {{"--job-workers", "2x"}, true, 0, 0, "--job-workers expects a number from 1 to 8"},
      {{"--job-lease", "0"}, true, 0, 0, "--job-lease expects seconds from 1 to 86400"},
      {{"--job-lease", "86401"}, true, 0, 0, "--job-lease expects seconds from 1 to 86400"},
      {{"--job-lease", "-5"}, true, 0, 0, "--job-lease expects seconds from 1 to 86400"},
      {{"--job-lease", ""}, true, 0, 0, "--job-lease expects seconds from 1 to 86400"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto o = parseOptions(c.args, error);
    // The first and last arguments together identify the case in failure messages.
    const std::string given = c.args.empty() ? "(none)" : c.args.front() + " " + c.args.back();
    if (c.error) {
      EXPECT_FALSE(o) << given;
      EXPECT_NE(error.find(c.error), std::string::npos) << given << ": " << error;
      continue;
    }
    ASSERT_TRUE(o) << given << ": " << error;
    EXPECT_EQ(o->jobs, c.jobs) << given;
    EXPECT_EQ(o->jobWorkers, c.workers) << given;
    EXPECT_EQ(o->jobLeaseSeconds, c.leaseSeconds) << given;
  }
}

}  // namespace
}  // namespace velmora
