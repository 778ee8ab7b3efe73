/*
 * In-memory implementations of each platform interface, for tests that drive the app without a
 * display or session bus. Each class records in public fields what the code under test asked of
 * it, and lets the test set failures or results ahead of time. FakeScheduler shares a FakeClock,
 * so scheduled work runs only when the test calls advance, which also moves the time that
 * FakeClock::now returns. FakeKeychain can hold its answers until run_pending, to test code that
 * must cope with late replies.
 */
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
  // Counts every read, write and remove, including ones still waiting in pending.
  int calls = 0;

  void read(const KeychainEntry& entry, ReadDone done) override {
    answer([this, entry, done = std::move(done)] {
      // The failure is checked when the step runs, not when it was queued, so a test can set it
      // between the call and run_pending.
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
    // The list is swapped out first, so steps queued by a running step wait for the next
    // run_pending instead of running in this pass.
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
  bool listed_in_task_list = true;
  std::pair<int, int> size{380, 560};
  std::optional<std::pair<int, int>> position;  // set by move_to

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
  void set_listed_in_task_list(bool listed) override { listed_in_task_list = listed; }
  std::pair<int, int> outer_size() const override { return size; }
  void move_to(int x, int y) override { position = {x, y}; }

 private:
  std::string label_;
};

class FakeWindowShell final : public WindowShell {
 public:
  std::vector<FakeWindow*> windows;

  // Returns the first window whose label matches, or null; the shell holds plain pointers that it
  // never frees, so the test keeps the windows alive.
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

  // On failure nothing is added to opened.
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

// Delayed work that runs when the test moves the fake clock past its time.
class FakeScheduler final : public Scheduler {
 public:
  explicit FakeScheduler(FakeClock& clock) : clock_(clock) {}

  // Work is due at the fake clock's current time plus delay; nothing runs here, even for a zero
  // delay.
  void after(std::chrono::milliseconds delay, std::function<void()> work) override {
    pending_.push_back({clock_.current + delay, std::move(work)});
  }

  // Moves the clock forward, running what falls due in time order.
  void advance(std::chrono::milliseconds by) {
    // Example: with work due at 100 ms and 50 ms and the clock at 0, advance(120ms) runs the 50 ms
    // work with the clock at 50, then the 100 ms work at 100, and leaves the clock at 120.
    auto until = clock_.current + by;
    // The list is searched again after each run, so work that a step schedules inside the window
    // also runs in this call; equal due times run in the order they were scheduled.
    while (true) {
      auto next = pending_.end();
      for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->due <= until && (next == pending_.end() || it->due < next->due)) next = it;
      }
      if (next == pending_.end()) break;
      // The clock is set before the work runs, so now() inside it reads the work's due time.
      clock_.current = next->due;
      // The entry is moved out and erased before running, because the work may call after, grow
      // pending_ and invalidate next.
      auto work = std::move(next->work);
      pending_.erase(next);
      work();
    }
    clock_.current = until;
  }

  std::size_t pending() const { return pending_.size(); }

 private:
  struct Pending {
    std::chrono::steady_clock::time_point due;
    std::function<void()> work;
  };
  FakeClock& clock_;
  std::vector<Pending> pending_;
};

class FakeTray final : public Tray {
 public:
  std::string title;
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  bool visible = true;
  bool has_image = true;
  int image_sets = 0;
  int menu_sets = 0;
  std::function<void(const std::string&)> menu_handler;
  std::function<void(const TrayClick&)> click_handler;

  void set_title(const std::string& text) override { title = text; }
  void set_tooltip(const std::string& text) override { tooltip = text; }
  // Returns has_image; image_sets counts only the calls that succeeded.
  bool set_image() override {
    if (has_image) ++image_sets;
    return has_image;
  }
  void set_menu(std::vector<TrayMenuItem> items) override {
    ++menu_sets;
    menu = std::move(items);
  }
  Failure set_visible(bool shown) override {
    visible = shown;
    return std::nullopt;
  }
  void on_menu_item(std::function<void(const std::string&)> handler) override { menu_handler = std::move(handler); }
  void on_click(std::function<void(const TrayClick&)> handler) override { click_handler = std::move(handler); }
};

struct SentEvent {
  EventTarget target;
  std::string event;
  nlohmann::json payload;
  bool operator==(const SentEvent&) const = default;
};

class FakeEvents final : public EventTransport {
 public:
  std::vector<SentEvent> sent;
  void emit(EventTarget target, std::string event, nlohmann::json payload) override {
    sent.push_back({target, std::move(event), std::move(payload)});
  }
};

class FakeIdleSource final : public IdleSource {
 public:
  // Nothing: the source cannot be reached.
  std::optional<std::chrono::seconds> idle{std::chrono::seconds(0)};
  std::optional<std::chrono::seconds> idle_time() override { return idle; }
};

// Grabs by accelerator; `taken` ones fail as another program's would.
class FakeGlobalShortcut final : public GlobalShortcut {
 public:
  std::vector<std::pair<Accelerator, std::function<void(KeyState)>>> registered;
  std::vector<Accelerator> taken;
  Failure unregister_failure;

  // The same accelerator can be registered twice; send then reaches only the first.
  Failure register_shortcut(const Accelerator& accelerator, std::function<void(KeyState)> handler) override {
    for (const auto& held : taken) {
      if (held == accelerator) return std::string("the shortcut is already in use by another program");
    }
    registered.emplace_back(accelerator, std::move(handler));
    return std::nullopt;
  }
  Failure unregister_all() override {
    if (unregister_failure) return unregister_failure;
    registered.clear();
    return std::nullopt;
  }
  // What pressing (or releasing) a combination does.
  bool send(const Accelerator& accelerator, KeyState state) {
    // Only the first matching registration is called; false means none matched.
    for (auto& [held, handler] : registered) {
      if (held == accelerator) {
        handler(state);
        return true;
      }
    }
    return false;
  }
};

}  // namespace orvane_desktop_lib::platform::fake
