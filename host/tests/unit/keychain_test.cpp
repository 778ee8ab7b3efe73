/*
 * Tests the keychain_get, keychain_set and keychain_delete commands through a CommandTable wired
 * to a fake keychain store. Each test dispatches a command and reads the answer through its
 * completion callback. The fake keeps items keyed by (service, key) and counts calls. It can be
 * told to fail, and it can defer its work until run_pending. The tests fix these rules: missing
 * items read as null, deletes of absent items succeed, store errors pass through word for word,
 * NUL characters are refused before the store is touched, and calls reach the store one at a time
 * in arrival order.
 */
#include "lib/bridge/command_table.hpp"
#include "lib/keychain/keychain.hpp"
#include "platform/fake/fakes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvane_desktop_lib {
namespace {

using bridge::CommandError;
using bridge::CommandResult;
using nlohmann::json;

constexpr const char* kService = "com.velmora.time";

class KeychainCommands : public testing::Test {
 protected:
  // Registration in the constructor binds all three commands to this fixture's store under
  // kService before any test body runs.
  KeychainCommands() { keychain::register_commands(table, store, kService); }

  // Yields nullopt when the callback has not run by the time dispatch returns, which is how a
  // deferred store shows up. The get, set and remove helpers call value() and so require an
  // immediate answer.
  std::optional<CommandResult> call(const std::string& name, const json& args) {
    std::optional<CommandResult> answer;
    table.dispatch(name, args, [&](CommandResult result) { answer = std::move(result); });
    return answer;
  }
  CommandResult get(const std::string& key) { return call("keychain_get", {{"key", key}}).value(); }
  CommandResult set(const std::string& key, const std::string& value) {
    return call("keychain_set", {{"key", key}, {"value", value}}).value();
  }
  CommandResult remove(const std::string& key) { return call("keychain_delete", {{"key", key}}).value(); }

  platform::fake::FakeKeychain store;
  bridge::CommandTable table;
};

TEST_F(KeychainCommands, MissingItemsReadAsNullAndDeleteAsSuccess) {
  EXPECT_EQ(get("access_token"), bridge::ok(nullptr));
  // Two deletes in a row both answer null, so removing an item that is not there is not an error.
  EXPECT_EQ(remove("access_token"), bridge::ok(nullptr));
  EXPECT_EQ(remove("access_token"), bridge::ok(nullptr));
}

TEST_F(KeychainCommands, ItemsLiveUnderTheApplicationIdentifierAndTheKey) {
  EXPECT_EQ(set("refresh_token", "r-1"), bridge::ok(nullptr));
  ASSERT_EQ(store.items.size(), 1u);
  // The stored key is the pair (service, key), so the service given at registration scopes every
  // item.
  EXPECT_EQ(store.items.begin()->first, std::make_pair(std::string(kService), std::string("refresh_token")));
  EXPECT_EQ(get("refresh_token"), bridge::ok("r-1"));
}

TEST_F(KeychainCommands, SettingTwiceKeepsOneItemWithTheSecondValue) {
  set("access_token", "first");
  set("access_token", "second");
  EXPECT_EQ(store.items.size(), 1u);
  EXPECT_EQ(get("access_token"), bridge::ok("second"));
  EXPECT_EQ(remove("access_token"), bridge::ok(nullptr));
  EXPECT_EQ(get("access_token"), bridge::ok(nullptr));
}

TEST_F(KeychainCommands, AnEmptyStringRoundTripsAsAnEmptyString) {
  set("access_token", "");
  auto answer = get("access_token");
  // The answer must be a JSON value rather than an error and must be a string, so an empty value
  // is never confused with the null of a missing item.
  ASSERT_TRUE(std::holds_alternative<json>(answer));
  EXPECT_TRUE(std::get<json>(answer).is_string());
  EXPECT_EQ(std::get<json>(answer), "");
}

TEST_F(KeychainCommands, StoreErrorsPassThroughUnchanged) {
  set("access_token", "kept");
  store.failure = "Cannot create an item in a locked collection";
  // All three commands run while the store fails, and each must answer with the store's exact
  // message. Resetting the failure afterwards shows that the failed set left the earlier value in
  // place.
  for (auto answer : {get("access_token"), set("access_token", "new"), remove("access_token")}) {
    EXPECT_EQ(answer, CommandResult(CommandError{"Cannot create an item in a locked collection"}));
  }
  store.failure.reset();
  EXPECT_EQ(get("access_token"), bridge::ok("kept"));
}

// The Secret Service stores C strings: a NUL would cut the key (another item)
// or the value (a silently shortened token).
TEST_F(KeychainCommands, TextsWithNulCharactersAreRefusedBeforeReachingTheStore) {
  // The explicit length of 18 keeps the embedded NUL and the text after it, which the plain
  // C-string constructor would cut off at the NUL.
  std::string key_with_nul("access_token\0other", 18);
  EXPECT_EQ(call("keychain_get", {{"key", key_with_nul}}),
            CommandResult(CommandError{"keychain keys cannot contain NUL characters"}));
  EXPECT_EQ(call("keychain_set", {{"key", "access_token"}, {"value", std::string("abc\0def", 7)}}),
            CommandResult(CommandError{"keychain values cannot contain NUL characters"}));
  // No store calls at all, so both refusals come from the command layer.
  EXPECT_EQ(store.calls, 0);
}

TEST_F(KeychainCommands, AnswersWhenTheStoreAnswersNotBefore) {
  // With defer set the store queues its work, so dispatch returns with no answer until run_pending
  // runs the queued call.
  store.defer = true;
  std::optional<CommandResult> answer;
  table.dispatch("keychain_set", {{"key", "access_token"}, {"value", "later"}},
                 [&](CommandResult result) { answer = std::move(result); });
  EXPECT_FALSE(answer.has_value());
  store.run_pending();
  EXPECT_EQ(answer, bridge::ok(nullptr));
  EXPECT_EQ(store.items.at({kService, "access_token"}), "later");
}

TEST_F(KeychainCommands, CallsReachTheStoreOneAtATimeInTheOrderTheyCame) {
  // Two windows ending a session together: each deletes both tokens.
  store.items[{kService, "access_token"}] = "a";
  // Three deletes and a get are queued while the store defers. After each run_pending, exactly one
  // more call may have reached the store, with one pending. The repeated delete of access_token
  // and the delete of the never-set refresh_token still answer null.
  store.defer = true;
  std::vector<CommandResult> answers;
  for (const char* key : {"access_token", "access_token", "refresh_token"}) {
    table.dispatch("keychain_delete", {{"key", key}}, [&](CommandResult result) { answers.push_back(std::move(result)); });
  }
  table.dispatch("keychain_get", {{"key", "access_token"}}, [&](CommandResult result) { answers.push_back(std::move(result)); });
  for (int answered = 0; answered < 4; ++answered) {
    EXPECT_EQ(store.calls, answered + 1) << "a call reached the store before the one ahead of it answered";
    EXPECT_EQ(store.pending.size(), 1u);
    store.run_pending();
    EXPECT_EQ(answers.size(), static_cast<std::size_t>(answered + 1));
  }
  EXPECT_EQ(answers, (std::vector<CommandResult>{bridge::ok(nullptr), bridge::ok(nullptr), bridge::ok(nullptr), bridge::ok(nullptr)}));
}

}  // namespace
}  // namespace orvane_desktop_lib
