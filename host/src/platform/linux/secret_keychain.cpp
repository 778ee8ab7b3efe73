/*
 * Stores, reads and deletes secrets in the Secret Service through libsecret's asynchronous
 * password calls, keyed by service and account attributes. Each operation wraps its result
 * callback in a PendingCall made by start_call, which also arms a GLib timeout. Whichever comes
 * first, libsecret's answer or the timeout, calls the caller's callback, and the other finds
 * answered set and stays quiet. on_finished always frees the call and removes any timeout that is
 * still armed.
 */
#include "platform/linux/secret_keychain.hpp"

#include <libsecret/secret.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace orvane_desktop_lib::platform::linux_desktop {

namespace {

// One call in flight. The libsecret callback always comes, even after a
// cancel, so it owns and frees the call; the deadline only answers early.
struct PendingCall {
  GCancellable* cancellable = g_cancellable_new();
  guint deadline_source = 0;
  bool answered = false;
  std::function<void(GAsyncResult*)> finish;
  std::function<void()> give_up;

  ~PendingCall() { g_object_unref(cancellable); }
};

void on_finished(GObject*, GAsyncResult* result, gpointer data) {
  // Ownership passes to this function: the call is freed when it returns, in every branch.
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  // The timeout is removed so on_deadline cannot run on the freed call; after a deadline the id is
  // already zero and nothing is removed.
  if (call->deadline_source != 0) g_source_remove(call->deadline_source);
  if (!call->answered) {
    call->answered = true;
    call->finish(result);
  }
}

gboolean on_deadline(gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  // Cleared first so on_finished, which still comes after the cancel, does not try to remove a
  // source that is already gone.
  call->deadline_source = 0;
  call->answered = true;
  g_cancellable_cancel(call->cancellable);
  call->give_up();
  return G_SOURCE_REMOVE;
}

std::string take_error(GError* error, const char* fallback) {
  // The message is copied before the error is freed; the fallback covers a null error.
  std::string text = error != nullptr ? error->message : fallback;
  g_clear_error(&error);
  return text;
}

GHashTable* attributes_for(const KeychainEntry& entry) {
  // Keys and values are duplicated with g_strdup and freed by the table itself through g_free.
  GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(attributes, g_strdup("service"), g_strdup(entry.service.c_str()));
  g_hash_table_insert(attributes, g_strdup("account"), g_strdup(entry.account.c_str()));
  return attributes;
}

}  // namespace

struct SecretKeychain::Schema {
  SecretSchema* schema;
  explicit Schema(SecretSchema* owned) : schema(owned) {}
  ~Schema() { secret_schema_unref(schema); }
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;
};

SecretKeychain::SecretKeychain(const std::string& schema_name, std::string label_prefix,
                               std::chrono::seconds answer_within)
    // Items are matched on service and account alone, so entries written by
    // other clients of the store (secret-tool, password managers) are found.
    : schema_(std::make_unique<Schema>(secret_schema_new(schema_name.c_str(), SECRET_SCHEMA_DONT_MATCH_NAME,
                                                           "service", SECRET_SCHEMA_ATTRIBUTE_STRING, "account",
                                                           SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr))),
      label_prefix_(std::move(label_prefix)),
      // A zero deadline would give up before the store could ever answer.
      answer_within_(std::max(answer_within, std::chrono::seconds(1))) {}

SecretKeychain::~SecretKeychain() = default;

namespace {

PendingCall* start_call(std::chrono::seconds answer_within, std::function<void(GAsyncResult*)> finish,
                        std::function<void(std::string)> give_up) {
  auto* call = new PendingCall;
  call->finish = std::move(finish);
  // Example: an answer_within of 30 seconds arms a 30-second timeout, and a give-up text ending in
  // "within 30 seconds".
  auto seconds = static_cast<guint>(answer_within.count());
  call->give_up = [give_up = std::move(give_up), seconds] {
    give_up("keychain did not answer within " + std::to_string(seconds) + " seconds");
  };
  call->deadline_source = g_timeout_add_seconds(seconds, on_deadline, call);
  return call;
}

}  // namespace

void SecretKeychain::read(const KeychainEntry& entry, ReadDone done) {
  // Shared so both the success and the give-up callbacks can hold it; only one of them ever runs.
  auto shared_done = std::make_shared<ReadDone>(std::move(done));
  auto* call = start_call(
      answer_within_,
      [shared_done](GAsyncResult* result) {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_finish(result, &error);
        if (error != nullptr) return (*shared_done)(take_error(error, "keychain read failed"));
        // A null secret with no error means no item matched, and is reported as an empty optional
        // rather than an error.
        if (secret == nullptr) return (*shared_done)(std::optional<std::string>{});
        std::string value(secret);
        secret_password_free(secret);
        (*shared_done)(std::optional<std::string>{std::move(value)});
      },
      [shared_done](std::string text) { (*shared_done)(std::move(text)); });
  GHashTable* attributes = attributes_for(entry);
  secret_password_lookupv(schema_->schema, attributes, call->cancellable, on_finished, call);
  g_hash_table_unref(attributes);
}

void SecretKeychain::write(const KeychainEntry& entry, std::string secret, Done done) {
  auto shared_done = std::make_shared<Done>(std::move(done));
  auto* call = start_call(
      answer_within_,
      [shared_done](GAsyncResult* result) {
        GError* error = nullptr;
        // store_finish returns TRUE on success; otherwise the error's message, or the fallback, is
        // reported.
        if (secret_password_store_finish(result, &error)) return (*shared_done)(std::nullopt);
        (*shared_done)(take_error(error, "keychain write failed"));
      },
      [shared_done](std::string text) { (*shared_done)(std::move(text)); });
  GHashTable* attributes = attributes_for(entry);
  // For a prefix "Timer" and account "me", the item is labelled "Timer (me)".
  std::string label = label_prefix_ + " (" + entry.account + ")";
  secret_password_storev(schema_->schema, attributes, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                         call->cancellable, on_finished, call);
  g_hash_table_unref(attributes);
}

void SecretKeychain::remove(const KeychainEntry& entry, Done done) {
  auto shared_done = std::make_shared<Done>(std::move(done));
  auto* call = start_call(
      answer_within_,
      [shared_done](GAsyncResult* result) {
        GError* error = nullptr;
        // FALSE without an error means there was nothing to remove.
        secret_password_clear_finish(result, &error);
        if (error == nullptr) return (*shared_done)(std::nullopt);
        (*shared_done)(take_error(error, "keychain delete failed"));
      },
      [shared_done](std::string text) { (*shared_done)(std::move(text)); });
  GHashTable* attributes = attributes_for(entry);
  secret_password_clearv(schema_->schema, attributes, call->cancellable, on_finished, call);
  g_hash_table_unref(attributes);
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
