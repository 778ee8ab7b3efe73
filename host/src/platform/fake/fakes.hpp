#pragma once

// In-memory stand-ins for the platform, for tests that run without a display
// or a session bus.

#include "platform/platform.hpp"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvane_desktop_lib::platform::fake {

class FakeKeychain final : public Keychain {
 public:
  // Items by (service, account).
  std::map<std::pair<std::string, std::string>, std::string> items;
  // When set, every operation fails with this text and changes nothing.
  std::optional<std::string> failure;
  // When true, answers wait in `pending` until the test runs them, like a
  // store that answers later.
  bool defer = false;
  std::vector<std::function<void()>> pending;
  int calls = 0;

  void read(const KeychainEntry& entry, ReadDone done) override {
    answer([this, entry, done = std::move(done)] {
      if (failure) return done(*failure);
      auto found = items.find({entry.service, entry.account});
      done(found == items.end() ? std::optional<std::string>{} : std::optional<std::string>{found->second});
    });
  }
  void write(const KeychainEntry& entry, std::string secret, Done done) override {
    answer([this, entry, secret = std::move(secret), done = std::move(done)] {
      if (failure) return done(failure);
      items[{entry.service, entry.account}] = secret;
      done(std::nullopt);
    });
  }
  void remove(const KeychainEntry& entry, Done done) override {
    answer([this, entry, done = std::move(done)] {
      if (failure) return done(failure);
      items.erase({entry.service, entry.account});
      done(std::nullopt);
    });
  }

  void run_pending() {
    auto work = std::exchange(pending, {});
    for (auto& step : work) step();
  }

 private:
  void answer(std::function<void()> step) {
    ++calls;
    if (defer) {
      pending.push_back(std::move(step));
    } else {
      step();
    }
  }
};

class FakeWindow final : public AppWindow {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}

  std::string title;
  bool visible = false;
  int focus_count = 0;
  int drag_count = 0;
  Failure drag_failure;

  std::string_view label() const override { return label_; }
  bool is_visible() const override { return visible; }
  void show() override { visible = true; }
  void hide() override { visible = false; }
  void focus() override { ++focus_count; }
  void set_title(const std::string& text) override { title = text; }
  Failure start_dragging() override {
    ++drag_count;
    return drag_failure;
  }

 private:
  std::string label_;
};

class FakeWindowShell final : public WindowShell {
 public:
  std::vector<FakeWindow*> windows;

  AppWindow* find(std::string_view label) override {
    for (auto* window : windows) {
      if (window->label() == label) return window;
    }
    return nullptr;
  }
};

class FakeOpener final : public Opener {
 public:
  std::vector<std::string> opened;
  Failure failure;

  Failure open_url(const std::string& url) override {
    if (failure) return failure;
    opened.push_back(url);
    return std::nullopt;
  }
};

class FakeClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point current{};
  std::chrono::steady_clock::time_point now() const override { return current; }
};

}  // namespace orvane_desktop_lib::platform::fake
