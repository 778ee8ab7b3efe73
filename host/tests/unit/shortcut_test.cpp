/*
 * Tests accelerator parsing and the show/hide global shortcut. parse_accelerator turns text such
 * as Ctrl+Shift+T into modifier bits and a key name, or into an error that quotes the input and
 * gives a reason. ShowHideShortcut registers one accelerator with a fake global shortcut facility
 * and calls its toggle callback on presses. The set_global_shortcut command reaches it through a
 * getter that may return null. A change replaces the old shortcut only when the new one is valid
 * and every facility step succeeds.
 */
#include "call.hpp"
#include "lib/shortcut/accelerator.hpp"
#include "lib/shortcut/show_hide_shortcut.hpp"
#include "platform/fake/fakes.hpp"

#include <gtest/gtest.h>

namespace orvane_desktop_lib::shortcut {
namespace {

using namespace platform;
using test::call;

// One expected parse: the input text, the OR of its modifier flags, and the key name the parser
// must produce.
struct ParseCase {
  const char* text;
  unsigned modifiers;
  const char* key;
};

TEST(Accelerators, ParseModifiersAndKeysInAnyCase) {
  // CommandOrControl, CmdOrCtrl and Ctrl give kControl. Command, Cmd, Super and Meta give kSuper.
  // Option and Alt give kAlt. Letters and space come out lower-cased, function keys keep their F,
  // and PageDown, Esc, Enter, Plus and / become Next, Escape, Return, plus and slash.
  const std::vector<ParseCase> cases{
      {"CommandOrControl+Shift+T", kControl | kShift, "t"},
      {"CmdOrCtrl+Alt+t", kControl | kAlt, "t"},
      {"Command+Shift+T", kSuper | kShift, "t"},
      {"Cmd+Option+Space", kSuper | kAlt, "space"},
      {"ctrl+shift+space", kControl | kShift, "space"},
      {"Control+Alt+T", kControl | kAlt, "t"},
      {"Super+F12", kSuper, "F12"},
      {"Alt+Shift+F24", kAlt | kShift, "F24"},
      {"Meta+1", kSuper, "1"},
      {"Ctrl+PageDown", kControl, "Next"},
      {"Ctrl+Esc", kControl, "Escape"},
      {"Ctrl+Enter", kControl, "Return"},
      {"Ctrl+Plus", kControl, "plus"},
      {"Ctrl+/", kControl, "slash"},
      {"F5", 0, "F5"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    // The error alternative is printed before the assertion stops the loop, so the first failing
    // input shows its reason.
    ASSERT_TRUE(std::holds_alternative<Accelerator>(parsed)) << c.text << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<Accelerator>(parsed), (Accelerator{c.modifiers, c.key})) << c.text;
  }
}

TEST(Accelerators, RefuseWhatNamesNoSingleKnownKey) {
  // Each pair is an input and a fragment its error must contain after the common prefix. F0 and
  // F25 fall outside the function keys accepted above, and a non-ASCII letter is an unknown key.
  const std::vector<std::pair<const char*, const char*>> cases{
      {"", "it is empty"},
      {"Ctrl+Shift+", "no key after the last \"+\""},
      {"Ctrl++T", "an empty part between \"+\" signs"},
      {"Ctrl+Shift", "no key, only modifiers"},
      {"Ctrl+A+B", "\"A\" is not a modifier"},
      {"Hyper+T", "\"Hyper\" is not a modifier"},
      {"Ctrl+F25", "unknown key \"F25\""},
      {"Ctrl+F0", "unknown key \"F0\""},
      {"Ctrl+Tee", "unknown key \"Tee\""},
      {"Ctrl+\xc3\xa9", "unknown key"},
  };
  for (const auto& [text, reason] : cases) {
    auto parsed = parse_accelerator(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
    const auto& error = std::get<std::string>(parsed);
    EXPECT_TRUE(error.starts_with("invalid accelerator \"" + std::string(text) + "\": ")) << error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

class ShowHide : public testing::Test {
 protected:
  // The getter hands back the fixture's shortcut. The last test passes one that yields null.
  ShowHide() { register_commands(table, [this] { return &shortcut; }); }

  const Accelerator ctrl_shift_t{kControl | kShift, "t"};
  const Accelerator ctrl_alt_k{kControl | kAlt, "k"};
  fake::FakeGlobalShortcut facility;
  int toggles = 0;
  ShowHideShortcut shortcut{facility, [this] { ++toggles; }};
  bridge::CommandTable table;
};

TEST_F(ShowHide, ThePressTogglesAndTheReleaseDoesNothing) {
  // A false result means registration succeeded.
  ASSERT_FALSE(shortcut.register_show_hide_shortcut(kDefaultShortcut));
  facility.send(ctrl_shift_t, KeyState::pressed);
  facility.send(ctrl_shift_t, KeyState::released);
  EXPECT_EQ(toggles, 1);
}

TEST_F(ShowHide, AChangeReplacesTheOldShortcut) {
  shortcut.register_show_hide_shortcut(kDefaultShortcut);
  EXPECT_EQ(call(table, "set_global_shortcut", {{"shortcut", "Ctrl+Alt+K"}}), bridge::ok());
  // send returns whether a registered shortcut matched, so the old one must no longer match and
  // the new one must.
  EXPECT_FALSE(facility.send(ctrl_shift_t, KeyState::pressed));
  EXPECT_TRUE(facility.send(ctrl_alt_k, KeyState::pressed));
  EXPECT_EQ(shortcut.current(), ctrl_alt_k);
}

TEST_F(ShowHide, AFailedChangeKeepsTheOldShortcutWorking) {
  shortcut.register_show_hide_shortcut(kDefaultShortcut);
  // Marks Ctrl+Alt+K as held by another program, so registering it fails.
  facility.taken = {ctrl_alt_k};
  EXPECT_EQ(call(table, "set_global_shortcut", {{"shortcut", "Ctrl+Alt+K"}}),
            bridge::fail("the shortcut is already in use by another program"));
  EXPECT_EQ(call(table, "set_global_shortcut", {{"shortcut", "Ctrl+Shift+"}}),
            bridge::fail("invalid accelerator \"Ctrl+Shift+\": no key after the last \"+\""));
  // Once unregistering fails, even a valid new shortcut is refused with the facility's message.
  facility.unregister_failure = "the display went away";
  EXPECT_EQ(call(table, "set_global_shortcut", {{"shortcut", "Ctrl+Q"}}), bridge::fail("the display went away"));

  // After three refused changes the facility still holds only the original registration, and that
  // registration still toggles.
  EXPECT_EQ(facility.registered.size(), 1u);
  EXPECT_TRUE(facility.send(ctrl_shift_t, KeyState::pressed));
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(shortcut.current(), ctrl_shift_t);
}

TEST(ShowHideBeforeStartUp, AnswersThatShortcutsAreNotAvailableYet) {
  bridge::CommandTable table;
  // A getter that yields null makes the command answer with an error instead of reaching any
  // shortcut.
  register_commands(table, [] { return static_cast<ShowHideShortcut*>(nullptr); });
  EXPECT_EQ(call(table, "set_global_shortcut", {{"shortcut", "Ctrl+Q"}}),
            bridge::fail("global shortcuts are not available yet"));
}

}  // namespace
}  // namespace orvane_desktop_lib::shortcut
