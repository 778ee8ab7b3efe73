#pragma once

#include "platform/platform.hpp"

#include <chrono>
#include <memory>
#include <string>

namespace orvane_desktop_lib::platform::linux_desktop {

// Items in the Secret Service (GNOME Keyring, KWallet) through libsecret's
// asynchronous calls, so the main loop keeps running while the store thinks
// or shows a prompt. A store that has not answered within `answer_within` is
// cancelled and the call fails with a text saying so.
class SecretKeychain final : public Keychain {
 public:
  SecretKeychain(const std::string& schema_name, std::string label_prefix, std::chrono::seconds answer_within);
  ~SecretKeychain() override;
  SecretKeychain(const SecretKeychain&) = delete;
  SecretKeychain& operator=(const SecretKeychain&) = delete;

  void read(const KeychainEntry& entry, ReadDone done) override;
  void write(const KeychainEntry& entry, std::string secret, Done done) override;
  void remove(const KeychainEntry& entry, Done done) override;

 private:
  struct Schema;
  std::unique_ptr<Schema> schema_;
  std::string label_prefix_;
  std::chrono::seconds answer_within_;
};

}  // namespace orvane_desktop_lib::platform::linux_desktop
