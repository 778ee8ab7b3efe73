/*
 * Tests the bridge's gatekeeping and routing. It covers which window label and page URL may call
 * the bridge and where a navigation may go. It covers how Router::handle parses a JSON message and
 * sends it either to the command table or to the built-in facilities. It also covers how host
 * events are filtered and turned into scripts. Parameterised tables cover may_use_bridge and
 * decide_navigation. The RouterTest fixture registers the self-heal and keychain commands into one
 * CommandTable and feeds text through the router, while the fake windows, keychain and opener
 * record side effects for the assertions.
 */
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/event_script.hpp"
#include "lib/bridge/facilities.hpp"
#include "lib/bridge/origin.hpp"
#include "lib/bridge/router.hpp"
#include "lib/keychain/keychain.hpp"
#include "lib/self_heal/frontend_health.hpp"
#include "platform/fake/fakes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvane_desktop_lib {
namespace {

using bridge::CommandError;
using bridge::CommandResult;
using bridge::NavigationDecision;
using nlohmann::json;

// One row: a window label, the page URL it shows, and whether the bridge should accept calls from
// that pair.
struct PageCase {
  std::string label;
  std::string url;
  bool allowed;
};

class BridgePermission : public testing::TestWithParam<PageCase> {};

TEST_P(BridgePermission, OnlyEmbeddedPagesOfTheAppWindowsMayCall) {
  const auto& c = GetParam();
  EXPECT_EQ(bridge::may_use_bridge(c.label, c.url), c.allowed) << c.label << " " << c.url;
}

// The accepted rows all use the custom scheme with host exactly "app", from the main or popover
// window, with or without a path, fragment or query. Each refused row changes one thing: an
// unknown or empty label, another scheme, a longer host that starts with "app", userinfo before
// the host, a port, about:blank, or an empty URL.
INSTANTIATE_TEST_SUITE_P(
    Table, BridgePermission,
    testing::Values(PageCase{"main", "velmora-app://app/app.html", true},
                    PageCase{"popover", "velmora-app://app/app.html#/track", true},
                    PageCase{"popover", "velmora-app://app", true},
                    PageCase{"main", "velmora-app://app?x=1", true},
                    PageCase{"settings", "velmora-app://app/app.html", false},
                    PageCase{"", "velmora-app://app/app.html", false},
                    PageCase{"main", "http://127.0.0.1:8787/app.html", false},
                    PageCase{"main", "https://app/app.html", false},
                    PageCase{"main", "velmora-app://app.evil.example/app.html", false},
                    PageCase{"main", "velmora-app://application/app.html", false},
                    PageCase{"main", "velmora-app://app@evil/app.html", false},
                    PageCase{"main", "velmora-app://app:80/app.html", false},
                    PageCase{"main", "about:blank", false},
                    PageCase{"popover", "", false}));

struct NavigationCase {
  std::string url;
  NavigationDecision decision;
};

class Navigation : public testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, StaysOnTheEmbeddedOriginOrLeavesThroughTheOpener) {
  EXPECT_EQ(bridge::decide_navigation(GetParam().url), GetParam().decision) << GetParam().url;
}

// Three outcomes are checked. The app's own origin loads in the window. http, https (in any letter
// case) and mailto leave through the external opener. Everything else is refused: another host on
// the custom scheme, file, javascript, data, the deep-link scheme, a bare "http:" and about:blank.
INSTANTIATE_TEST_SUITE_P(
    Table, Navigation,
    testing::Values(NavigationCase{"velmora-app://app/app.html#/sign-in", NavigationDecision::load_in_window},
                    NavigationCase{"https://velmora.example/help", NavigationDecision::open_externally},
                    NavigationCase{"HTTP://127.0.0.1:8787/", NavigationDecision::open_externally},
                    NavigationCase{"mailto:support@velmora.example", NavigationDecision::open_externally},
                    NavigationCase{"velmora-app://other/app.html", NavigationDecision::refuse},
                    NavigationCase{"file:///etc/passwd", NavigationDecision::refuse},
                    NavigationCase{"javascript:alert(1)", NavigationDecision::refuse},
                    NavigationCase{"data:text/html,<p>x</p>", NavigationDecision::refuse},
                    NavigationCase{"velmoratime://callback?code=1", NavigationDecision::refuse},
                    NavigationCase{"http:", NavigationDecision::refuse},
                    NavigationCase{"about:blank", NavigationDecision::refuse}));

class RouterTest : public testing::Test {
 protected:
  // Commands are registered after config is filled in, so the keychain commands receive the final
  // app_id.
  RouterTest() {
    config.product_name = "Velmora Time";
    config.version = "0.1.0";
    config.app_id = "com.velmora.time";
    self_heal::register_commands(commands, health);
    keychain::register_commands(commands, store, config.app_id);
  }

  // Serialising here sends well-formed messages through the same text path that post_text uses for
  // hand-written, broken input.
  CommandResult post(platform::fake::FakeWindow& window, const std::string& url, const json& message) {
    return post_text(window, url, message.dump());
  }
  CommandResult post_text(platform::fake::FakeWindow& window, const std::string& url, const std::string& text) {
    std::optional<CommandResult> answer;
    // The router answers through a callback; capturing it in an optional turns a missing answer
    // into a visible "no answer" failure.
    router.handle(window, url, text, [&](CommandResult result) { answer = std::move(result); });
    return answer.value_or(bridge::fail("no answer"));
  }

  config::BuildConfig config;
  self_heal::FrontendHealth health;
  platform::fake::FakeKeychain store;
  platform::fake::FakeOpener opener;
  bridge::CommandTable commands;
  // Facilities and router come after config, opener and commands, which they are built from, so
  // member order constructs those first.
  bridge::Facilities facilities{config, opener};
  bridge::Router router{commands, facilities};
  platform::fake::FakeWindow main_window{"main"};
  platform::fake::FakeWindow popover{"popover"};
  // The app page used as the sender's URL; may_use_bridge accepts it from both the main and
  // popover windows.
  const std::string page = "velmora-app://app/app.html";
};

// Each refused post varies one check: a foreign URL, an unknown window label, or a lookalike host.
// The store's call count and the popover's visibility then show that nothing was dispatched.
TEST_F(RouterTest, RefusesForeignPagesAndOtherWindowsWithoutRunningAnything) {
  platform::fake::FakeWindow stranger{"devtools"};
  json set_call = {{"kind", "command"}, {"name", "keychain_set"}, {"args", {{"key", "k"}, {"value", "v"}}}};
  json hide_call = {{"kind", "facility"}, {"name", "window.hide"}};
  popover.visible = true;
  // Every refusal must equal this one value, whichever check failed.
  const CommandResult refused{CommandError{std::string(bridge::kRefusedText)}};

  EXPECT_EQ(post(main_window, "https://evil.example/", set_call), refused);
  EXPECT_EQ(post(stranger, page, set_call), refused);
  EXPECT_EQ(post(popover, "velmora-app://app.evil/", hide_call), refused);
  EXPECT_EQ(store.calls, 0);
  EXPECT_TRUE(popover.visible);
}

TEST_F(RouterTest, RunsCommandsFromEitherAppWindow) {
  EXPECT_EQ(post(main_window, page, {{"kind", "command"}, {"name", "keychain_set"},
                                     {"args", {{"key", "access_token"}, {"value", "t"}}}}),
            bridge::ok(nullptr));
  // The value set through the main window is read back through the popover, so both windows reach
  // the same keychain store.
  EXPECT_EQ(post(popover, page, {{"kind", "command"}, {"name", "keychain_get"}, {"args", {{"key", "access_token"}}}}),
            bridge::ok("t"));
  // A call without args counts as an empty argument object.
  EXPECT_EQ(post(popover, page, {{"kind", "command"}, {"name", "frontend_ready"}}), bridge::ok(nullptr));
  // frontend_ready flips the shared health flag; the malformed-message test checks that its
  // rejected messages leave the flag false.
  EXPECT_TRUE(health.ready.load());
}

TEST_F(RouterTest, MalformedMessagesGetAnErrorText) {
  // Text that is not JSON and valid JSON that is not an object both give the same "not an object"
  // error.
  EXPECT_EQ(post_text(main_window, page, "{not json"),
            CommandResult(CommandError{"malformed bridge message: not an object"}));
  EXPECT_EQ(post(main_window, page, json::array({"command", "frontend_ready"})),
            CommandResult(CommandError{"malformed bridge message: not an object"}));
  // kind and name must both be strings before any lookup; an unknown kind is named in its error.
  EXPECT_EQ(post(main_window, page, {{"kind", "command"}, {"name", 3}}),
            CommandResult(CommandError{"malformed bridge message: kind and name must be strings"}));
  EXPECT_EQ(post(main_window, page, {{"kind", "plugin"}, {"name", "x"}}),
            CommandResult(CommandError{"malformed bridge message: unknown kind plugin"}));
  EXPECT_FALSE(health.ready.load());
}

TEST_F(RouterTest, WindowOperationsActOnTheSendingWindow) {
  main_window.visible = true;
  popover.visible = true;
  // Facility operations act on the window passed to handle. Hiding the popover leaves main shown,
  // and a title set on main leaves the popover's title empty.
  EXPECT_EQ(post(popover, page, {{"kind", "facility"}, {"name", "window.hide"}, {"args", json::object()}}),
            bridge::ok(nullptr));
  EXPECT_FALSE(popover.visible);
  EXPECT_TRUE(main_window.visible);

  EXPECT_EQ(post(main_window, page, {{"kind", "facility"}, {"name", "window.set_title"}, {"args", {{"title", "Track"}}}}),
            bridge::ok(nullptr));
  EXPECT_EQ(main_window.title, "Track");
  EXPECT_EQ(popover.title, "");
  // A missing required argument is reported with the operation name and the argument name.
  EXPECT_EQ(post(main_window, page, {{"kind", "facility"}, {"name", "window.set_title"}, {"args", json::object()}}),
            CommandResult(CommandError{"invalid args for operation window.set_title: missing string argument \"title\""}));

  // A failure text set on the fake window comes back verbatim as the command error. The main
  // window's drag still succeeds and is counted once.
  popover.drag_failure = "the window is not shown";
  EXPECT_EQ(post(popover, page, {{"kind", "facility"}, {"name", "window.start_dragging"}}),
            CommandResult(CommandError{"the window is not shown"}));
  EXPECT_EQ(post(main_window, page, {{"kind", "facility"}, {"name", "window.start_dragging"}}), bridge::ok(nullptr));
  EXPECT_EQ(main_window.drag_count, 1);

  // A page learns which window it is in (only the popover's page drives the tray).
  EXPECT_EQ(post(popover, page, {{"kind", "facility"}, {"name", "window.label"}}), bridge::ok("popover"));
  EXPECT_EQ(post(main_window, page, {{"kind", "facility"}, {"name", "window.label"}}), bridge::ok("main"));
}

TEST_F(RouterTest, ApplicationFactsComeFromTheBuildSettings) {
  auto facility = [&](const std::string& name) {
    return post(popover, page, {{"kind", "facility"}, {"name", name}});
  };
  // The three app.* facilities answer from the BuildConfig fields set in the fixture constructor.
  EXPECT_EQ(facility("app.name"), bridge::ok("Velmora Time"));
  EXPECT_EQ(facility("app.version"), bridge::ok("0.1.0"));
  EXPECT_EQ(facility("app.identifier"), bridge::ok("com.velmora.time"));
}

TEST_F(RouterTest, TheOpenerTakesOnlyWebAndMailUrls) {
  auto open = [&](const json& url) {
    return post(main_window, page, {{"kind", "facility"}, {"name", "opener.open_url"}, {"args", {{"url", url}}}});
  };
  EXPECT_EQ(open("https://velmora.example/sign-in?x=1"), bridge::ok(nullptr));
  EXPECT_EQ(open("mailto:help@velmora.example"), bridge::ok(nullptr));
  // A URL with another scheme, or a bare path, is refused with the URL appended to the error; a
  // non-string url is an argument error naming its JSON type.
  EXPECT_EQ(open("file:///etc/passwd"),
            CommandResult(CommandError{"only http, https and mailto URLs can be opened: file:///etc/passwd"}));
  EXPECT_EQ(open("/usr/bin/xterm"),
            CommandResult(CommandError{"only http, https and mailto URLs can be opened: /usr/bin/xterm"}));
  EXPECT_EQ(open(42), CommandResult(CommandError{
                          "invalid args for operation opener.open_url: argument \"url\" must be a string, not a number"}));
  // Only the two accepted URLs reached the fake opener, in call order; the refused and mistyped
  // calls left no trace.
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://velmora.example/sign-in?x=1", "mailto:help@velmora.example"}));

  // The opener's own failure text is passed through as the command error.
  opener.failure = "no application handles https";
  EXPECT_EQ(open("https://velmora.example/"), CommandResult(CommandError{"no application handles https"}));
}

TEST_F(RouterTest, NoGlobalShortcutOrOtherUngrantedOperationExists) {
  // Unregistered names, including one with a different separator and window.show, answer "unknown
  // operation" followed by the name, even when they carry arguments.
  for (const char* name : {"global_shortcut.register", "global-shortcut|register", "shell.execute", "window.show"}) {
    EXPECT_EQ(post(main_window, page, {{"kind", "facility"}, {"name", name}, {"args", {{"shortcut", "Ctrl+Q"}}}}),
              CommandResult(CommandError{std::string("unknown operation: ") + name}));
  }
}

TEST(EventDelivery, PopoverEventsSkipMainAndNoEventReachesAForeignPage) {
  using platform::EventTarget;
  const std::string page = "velmora-app://app/app.html#/track";
  // The page URL check applies to every target. popover_only additionally needs the popover label,
  // so main is skipped even on the app page.
  EXPECT_TRUE(bridge::delivers_event(EventTarget::all_windows, "main", page));
  EXPECT_TRUE(bridge::delivers_event(EventTarget::all_windows, "popover", page));
  EXPECT_TRUE(bridge::delivers_event(EventTarget::popover_only, "popover", page));
  EXPECT_FALSE(bridge::delivers_event(EventTarget::popover_only, "main", page));
  EXPECT_FALSE(bridge::delivers_event(EventTarget::all_windows, "main", "https://evil.example/"));
  EXPECT_FALSE(bridge::delivers_event(EventTarget::popover_only, "popover", "about:blank"));
}

TEST(EventScript, EncodesNameAndPayloadAsJson) {
  // The name and payload are JSON-encoded into the emit call. Because of the guard before &&, the
  // script does nothing when the internals object is not defined.
  EXPECT_EQ(bridge::event_script("idle-detected", 420),
            "window.__VELMORA_HOST_INTERNALS__ && window.__VELMORA_HOST_INTERNALS__.emit(\"idle-detected\", 420);");
  EXPECT_EQ(bridge::event_script("tray-toggle-timer", nullptr),
            "window.__VELMORA_HOST_INTERNALS__ && window.__VELMORA_HOST_INTERNALS__.emit(\"tray-toggle-timer\", null);");
  // Hostile text stays inside its string literal: quotes and line
  // separators are escaped, so nothing can close the call early.
  auto script = bridge::event_script("x\");alert(1);(\"", {{"code", "a\u2028b</script>"}});
  // In this case only the quote characters and U+2028 are escaped in the expected text;
  // "</script>" passes through unchanged.
  EXPECT_EQ(script,
            "window.__VELMORA_HOST_INTERNALS__ && window.__VELMORA_HOST_INTERNALS__.emit("
            "\"x\\\");alert(1);(\\\"\", {\"code\":\"a\\u2028b</script>\"});");
}

}  // namespace
}  // namespace orvane_desktop_lib
