#pragma once

#include "platform/platform.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace orvane_desktop_lib::keychain {

// Hands the store one call at a time, in the order the calls came, each
// once the one before it has answered. The keychain commands promise that
// order, and the Secret Service client runs overlapping calls on one item
// into each other: a second delete of an item another delete has just
// removed fails instead of finding nothing, which two windows ending a
// session together would otherwise meet.
class SerialKeychain final : public platform::Keychain, public std::enable_shared_from_this<SerialKeychain> {
 public:
  explicit SerialKeychain(platform::Keychain& store) : store_(store) {}

  void read(const platform::KeychainEntry& entry, ReadDone done) override;
  void write(const platform::KeychainEntry& entry, std::string secret, Done done) override;
  void remove(const platform::KeychainEntry& entry, Done done) override;

 private:
  // Starts one store call; runs `finished` once the call has answered.
  using Call = std::function<void(std::function<void()> finished)>;

  void enqueue(Call call);
  void start_waiting();

  platform::Keychain& store_;
  std::deque<Call> waiting_;
  bool busy_ = false;
  bool starting_ = false;
};

}  // namespace orvane_desktop_lib::keychain
