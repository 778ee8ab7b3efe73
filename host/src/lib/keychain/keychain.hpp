#pragma once

#include "lib/bridge/command_table.hpp"
#include "platform/platform.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace orvane_desktop_lib::keychain {

// The item for `key`: service = the application identifier, account = key.
// Texts with NUL characters are refused: the Secret Service stores C strings
// and would silently cut them, addressing another item or losing data.
std::variant<platform::KeychainEntry, std::string> entry_for(std::string_view service, std::string_view key);

// Adds keychain_get, keychain_set and keychain_delete to the command table.
// They reach `store` one call at a time, in the order they came.
void register_commands(bridge::CommandTable& table, platform::Keychain& store, std::string service);

}  // namespace orvane_desktop_lib::keychain
