/*
 * Checks the host's command bridge over fakes. A Dispatcher builds a CommandTable, registers the
 * self-heal and keychain commands on it, and dispatches by name. Table-driven cases pin the exact
 * error text for unknown names and bad arguments. Rejected calls must leave the fake keychain
 * untouched, which shows that argument checks run before any handler. ArgReader is also tested
 * directly: its unsigned and optional-string decoding, and keeping only its first error.
 */
#include "lib/bridge/args.hpp"
#include "lib/bridge/command_table.hpp"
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
using nlohmann::json;

// The host's command table as this build registers it, over fakes.
struct Dispatcher {
  // Counts its calls and holds its items, so a test can prove that a rejected command never
  // reached it.
  platform::fake::FakeKeychain keychain;
  self_heal::FrontendHealth health;
  bridge::CommandTable table;

  // Both register_commands calls share one table. CommandTable::add throws on a repeated name, so
  // two modules registering the same command would fail here, at construction.
  Dispatcher() {
    self_heal::register_commands(table, health);
    keychain::register_commands(table, keychain, "com.velmora.time");
  }

  // Collects the reply through the callback that dispatch takes. answer stays empty if dispatch
  // never replies.
  CommandResult call(const std::string& name, const json& args) {
    std::optional<CommandResult> answer;
    int answers = 0;
    table.dispatch(name, args, [&](CommandResult result) {
      ++answers;
      answer = std::move(result);
    });
    // A second reply would overwrite the first, so the count catches double or missing replies;
    // answer alone cannot.
    EXPECT_EQ(answers, 1) << name << " must answer exactly once";
    // With no reply, returns a distinct failure, so the comparison in the test fails too instead
    // of reading an empty optional.
    return answer.value_or(bridge::fail("no answer"));
  }
};

// One table row: the command name, the arguments as sent, and the full error text expected back.
struct RejectedCall {
  std::string command;
  json args;
  std::string error;
};

class RejectedCalls : public testing::TestWithParam<RejectedCall> {};

// Every rejected call answers its error text and never reaches the keychain.
TEST_P(RejectedCalls, AnswerTheErrorWithoutRunningTheCommand) {
  const auto& c = GetParam();
  Dispatcher dispatcher;
  // Compares the whole CommandResult, so the error text must match character for character, the
  // "invalid args for command" prefix included.
  EXPECT_EQ(dispatcher.call(c.command, c.args), CommandResult(CommandError{c.error}));
  EXPECT_EQ(dispatcher.keychain.calls, 0);
  EXPECT_TRUE(dispatcher.keychain.items.empty());
}

// Names match case-sensitively, so Keychain_get is unknown. Null arguments read as a missing key,
// and non-object arguments are rejected as a whole. The JSON type is named in the text as number,
// null, boolean, list, object or string.
INSTANTIATE_TEST_SUITE_P(
    Table, RejectedCalls,
    testing::Values(
        RejectedCall{"take_pending_native_events", json::object(), "unknown command: take_pending_native_events"},
        RejectedCall{"start_timer_notification", json::object(), "unknown command: start_timer_notification"},
        RejectedCall{"Keychain_get", {{"key", "a"}}, "unknown command: Keychain_get"},
        RejectedCall{"", json::object(), "unknown command: "},
        RejectedCall{"keychain_get", json::object(),
                     "invalid args for command keychain_get: missing string argument \"key\""},
        RejectedCall{"keychain_get", nullptr, "invalid args for command keychain_get: missing string argument \"key\""},
        RejectedCall{"keychain_get", {{"key", 5}},
                     "invalid args for command keychain_get: argument \"key\" must be a string, not a number"},
        RejectedCall{"keychain_get", {{"key", nullptr}},
                     "invalid args for command keychain_get: argument \"key\" must be a string, not null"},
        RejectedCall{"keychain_set", {{"key", "a"}},
                     "invalid args for command keychain_set: missing string argument \"value\""},
        // The first bad argument in the table's order is the one named.
        RejectedCall{"keychain_set", {{"value", "v"}},
                     "invalid args for command keychain_set: missing string argument \"key\""},
        RejectedCall{"keychain_set", {{"key", 1}, {"value", 2}},
                     "invalid args for command keychain_set: argument \"key\" must be a string, not a number"},
        RejectedCall{"keychain_set", {{"key", "a"}, {"value", true}},
                     "invalid args for command keychain_set: argument \"value\" must be a string, not a boolean"},
        RejectedCall{"keychain_set", {{"key", "a"}, {"value", json::array({"v"})}},
                     "invalid args for command keychain_set: argument \"value\" must be a string, not a list"},
        RejectedCall{"keychain_delete", json::array({"key"}),
                     "invalid args for command keychain_delete: arguments must be an object, not a list"},
        RejectedCall{"keychain_delete", {{"key", json::object()}},
                     "invalid args for command keychain_delete: argument \"key\" must be a string, not an object"},
        RejectedCall{"keychain_delete", "key",
                     "invalid args for command keychain_delete: arguments must be an object, not a string"}));

// frontend_ready ignores its arguments entirely: null and an object with unknown keys both
// succeed, and the flag stays set across repeats.
TEST(FrontendReady, SetsTheReadyFlagAndNeverFails) {
  Dispatcher dispatcher;
  EXPECT_FALSE(dispatcher.health.ready.load());
  EXPECT_EQ(dispatcher.call("frontend_ready", json::object()), bridge::ok(nullptr));
  EXPECT_TRUE(dispatcher.health.ready.load());
  // Repeats, and calls with odd arguments, still succeed.
  EXPECT_EQ(dispatcher.call("frontend_ready", nullptr), bridge::ok(nullptr));
  EXPECT_EQ(dispatcher.call("frontend_ready", {{"extra", 1}}), bridge::ok(nullptr));
  EXPECT_TRUE(dispatcher.health.ready.load());
}

TEST(CommandTable, RefusesToRegisterANameTwice) {
  bridge::CommandTable table;
  table.add("frontend_ready", [](const json&, const bridge::Reply& reply) { reply(bridge::ok()); });
  // The second add must throw even though its handler differs; only the name is compared.
  EXPECT_THROW(table.add("frontend_ready", [](const json&, const bridge::Reply&) {}), std::logic_error);
}

// The decoders later commands use, by JSON value.
struct UnsignedCase {
  // The argument as JSON, and the decoded value, or nullopt when the reader must reject it.
  json value;
  std::optional<std::uint64_t> expected;
};

class UnsignedArguments : public testing::TestWithParam<UnsignedCase> {};

TEST_P(UnsignedArguments, AcceptOnlyWholeNonNegativeNumbers) {
  const auto& c = GetParam();
  // The first string is the context that prefixes every error, giving "invalid args for command
  // idle_set_threshold: ...".
  bridge::ArgReader reader("command idle_set_threshold", {{"minutes", c.value}});
  auto minutes = reader.unsigned_integer("minutes");
  EXPECT_EQ(minutes, c.expected) << c.value.dump();
  if (c.expected) {
    EXPECT_TRUE(reader.ok());
  } else {
    // rfind from position 0 can only match at the start, so this is a prefix check. The text after
    // "not " varies with the rejected value.
    EXPECT_EQ(reader.error().rfind("invalid args for command idle_set_threshold: argument \"minutes\" must be a whole "
                                   "number of at least 0, not ",
                                   0),
              0u)
        << reader.error();
  }
}

// 3.0 is accepted as 3 because its value is whole. 2.5 and -0.5 fail as fractions, -1 for its
// sign, and 1e30 because it is beyond what uint64 holds. "5", true and null fail on type.
INSTANTIATE_TEST_SUITE_P(Table, UnsignedArguments,
                         testing::Values(UnsignedCase{90, 90}, UnsignedCase{0, 0}, UnsignedCase{3.0, 3},
                                         UnsignedCase{-1, std::nullopt}, UnsignedCase{2.5, std::nullopt},
                                         UnsignedCase{-0.5, std::nullopt}, UnsignedCase{1e30, std::nullopt},
                                         UnsignedCase{"5", std::nullopt}, UnsignedCase{true, std::nullopt},
                                         UnsignedCase{nullptr, std::nullopt}));

// optional_string has three outcomes: an outer nullopt means the read failed, an inner nullopt
// means null or absent, and a string means a value was given.
TEST(ArgReader, OptionalStringsAcceptStringNullOrAbsence) {
  bridge::ArgReader present("command timer_set_recording", {{"label", "Design review"}});
  EXPECT_EQ(present.optional_string("label"), std::optional<std::optional<std::string>>("Design review"));

  bridge::ArgReader null_label("command timer_set_recording", {{"label", nullptr}});
  auto no_label = std::optional<std::optional<std::string>>(std::in_place, std::nullopt);
  EXPECT_EQ(null_label.optional_string("label"), no_label);

  bridge::ArgReader absent("command timer_set_recording", json::object());
  EXPECT_EQ(absent.optional_string("label"), no_label);
  // For an optional string, absence is not an error, unlike for a required boolean or string.
  EXPECT_TRUE(absent.ok());

  bridge::ArgReader wrong("command timer_set_recording", {{"label", 3}});
  EXPECT_FALSE(wrong.optional_string("label").has_value());
  EXPECT_EQ(wrong.error(),
            "invalid args for command timer_set_recording: argument \"label\" must be a string or null, not a number");
}

// boolean("recording") fails on the missing key and sets the error. The next read, of a valid
// label, still returns nullopt, and error() keeps the first message instead of being overwritten.
TEST(ArgReader, StopsAtTheFirstBadArgument) {
  bridge::ArgReader reader("command timer_set_recording", {{"label", "x"}});
  EXPECT_FALSE(reader.boolean("recording").has_value());
  // Later reads yield nothing and keep the first error.
  EXPECT_FALSE(reader.optional_string("label").has_value());
  EXPECT_EQ(reader.error(), "invalid args for command timer_set_recording: missing boolean argument \"recording\"");
}

}  // namespace
}  // namespace orvane_desktop_lib
