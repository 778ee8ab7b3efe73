#include "lib/keychain/serial_keychain.hpp"

#include <utility>

namespace orvane_desktop_lib::keychain {

void SerialKeychain::read(const platform::KeychainEntry& entry, ReadDone done) {
  enqueue([this, entry, done = std::move(done)](std::function<void()> finished) mutable {
    store_.read(entry, [done = std::move(done), finished = std::move(finished)](auto outcome) {
      done(std::move(outcome));
      finished();
    });
  });
}

void SerialKeychain::write(const platform::KeychainEntry& entry, std::string secret, Done done) {
  enqueue([this, entry, secret = std::move(secret), done = std::move(done)](std::function<void()> finished) mutable {
    store_.write(entry, std::move(secret), [done = std::move(done), finished = std::move(finished)](auto failure) {
      done(std::move(failure));
      finished();
    });
  });
}

void SerialKeychain::remove(const platform::KeychainEntry& entry, Done done) {
  enqueue([this, entry, done = std::move(done)](std::function<void()> finished) mutable {
    store_.remove(entry, [done = std::move(done), finished = std::move(finished)](auto failure) {
      done(std::move(failure));
      finished();
    });
  });
}

void SerialKeychain::enqueue(Call call) {
  waiting_.push_back(std::move(call));
  start_waiting();
}

void SerialKeychain::start_waiting() {
  // A store that answers at once finishes its call inside the loop below;
  // the loop then starts the next one instead of nesting a call per item.
  if (starting_) return;
  starting_ = true;
  while (!busy_ && !waiting_.empty()) {
    Call call = std::move(waiting_.front());
    waiting_.pop_front();
    busy_ = true;
    // The store may answer after the commands that queued the call are gone.
    call([self = shared_from_this(), answered = false]() mutable {
      if (answered) return;
      answered = true;
      self->busy_ = false;
      self->start_waiting();
    });
  }
  starting_ = false;
}

}  // namespace orvane_desktop_lib::keychain
