/*
 * Offers get, set and delete of secrets as bridge commands, all addressed by one service name plus
 * a key sent by the page. Each command checks its arguments and refuses NUL characters before
 * anything reaches the store. All three then go through one shared SerialKeychain and answer from
 * the store's callback, possibly after the command has returned.
 */
#include "lib/keychain/keychain.hpp"

#include "lib/bridge/args.hpp"
#include "lib/keychain/serial_keychain.hpp"

#include <memory>
#include <utility>

namespace orvane_desktop_lib::keychain {

using bridge::ArgReader;
using bridge::fail;
using bridge::ok;
using bridge::Reply;

namespace {

// Searches the whole view, so an embedded NUL anywhere is found, not just a terminator.
constexpr bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::variant<platform::KeychainEntry, std::string> entry_for(std::string_view service, std::string_view key) {
  // The key is checked first, so when both texts hold a NUL the key's error is reported.
  if (has_nul(key)) return std::string("keychain keys cannot contain NUL characters");
  if (has_nul(service)) return std::string("keychain service names cannot contain NUL characters");
  return platform::KeychainEntry{std::string(service), std::string(key)};
}

void register_commands(bridge::CommandTable& table, platform::Keychain& system_store, std::string service) {
  // The three closures share one copy of the service name through this pointer.
  auto shared_service = std::make_shared<const std::string>(std::move(service));
  // The commands share one queue to the store: one call at a time, in order.
  auto serial = std::make_shared<SerialKeychain>(system_store);

  table.add("keychain_get", [serial, shared_service](const nlohmann::json& args, const Reply& reply) {
    ArgReader reader("command keychain_get", args);
    auto key = reader.string("key");
    if (!reader.ok()) return reply(fail(reader.error()));
    auto entry = entry_for(*shared_service, *key);
    if (auto* error = std::get_if<std::string>(&entry)) return reply(fail(*error));
    serial->read(std::get<platform::KeychainEntry>(entry), [reply](auto outcome) {
      if (auto* error = std::get_if<std::string>(&outcome)) return reply(fail(*error));
      // A missing item is not an error and answers ok with null; store failures arrive as the
      // string alternative.
      const auto& secret = std::get<std::optional<std::string>>(outcome);
      reply(secret ? ok(*secret) : ok(nullptr));
    });
  });

  table.add("keychain_set", [serial, shared_service](const nlohmann::json& args, const Reply& reply) {
    ArgReader reader("command keychain_set", args);
    auto key = reader.string("key");
    auto value = reader.string("value");
    if (!reader.ok()) return reply(fail(reader.error()));
    auto entry = entry_for(*shared_service, *key);
    if (auto* error = std::get_if<std::string>(&entry)) return reply(fail(*error));
    // The value is checked after the key and service, so their errors take precedence.
    if (has_nul(*value)) return reply(fail("keychain values cannot contain NUL characters"));
    // A failure text from the store becomes a failed reply; otherwise the reply is ok with no
    // value.
    serial->write(std::get<platform::KeychainEntry>(entry), std::move(*value),
                [reply](platform::Failure failure) { reply(failure ? fail(*failure) : ok()); });
  });

  table.add("keychain_delete", [serial, shared_service](const nlohmann::json& args, const Reply& reply) {
    ArgReader reader("command keychain_delete", args);
    auto key = reader.string("key");
    if (!reader.ok()) return reply(fail(reader.error()));
    auto entry = entry_for(*shared_service, *key);
    if (auto* error = std::get_if<std::string>(&entry)) return reply(fail(*error));
    serial->remove(std::get<platform::KeychainEntry>(entry),
                 [reply](platform::Failure failure) { reply(failure ? fail(*failure) : ok()); });
  });
}

}  // namespace orvane_desktop_lib::keychain
