#pragma once

// The host's small view of its platform. The program talks to windows,
// keychain, tray and the rest only through these interfaces: the Linux
// back-end implements them on GTK, WebKitGTK, GIO and libsecret, and unit
// tests drive fakes.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvane_desktop_lib::platform {

// Errors of platform operations are plain texts, passed on unchanged.
using Failure = std::optional<std::string>;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point now() const = 0;
};

// A top-level window with its web view, found by label ("main", "popover").
class AppWindow {
 public:
  virtual ~AppWindow() = default;
  virtual std::string_view label() const = 0;
  virtual bool is_visible() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;
  virtual void set_title(const std::string& title) = 0;
  // Starts moving the window with the pointer, as a press on a title bar does.
  virtual Failure start_dragging() = 0;
  // Whether the desktop's task list (taskbar, window switcher) shows the window.
  virtual void set_listed_in_task_list(bool listed) = 0;
  // The size including the frame, and a move of its top-left corner, both in
  // physical screen pixels (the unit tray click points arrive in).
  virtual std::pair<int, int> outer_size() const = 0;
  virtual void move_to(int x, int y) = 0;
};

class WindowShell {
 public:
  virtual ~WindowShell() = default;
  virtual AppWindow* find(std::string_view label) = 0;
};

enum class EventTarget { all_windows, popover_only };

// Pushes named events to the web views. Callable from any thread.
class EventTransport {
 public:
  virtual ~EventTransport() = default;
  virtual void emit(EventTarget target, std::string event, nlohmann::json payload) = 0;

  void emit_to_all(std::string event, nlohmann::json payload = nullptr) {
    emit(EventTarget::all_windows, std::move(event), std::move(payload));
  }
  void emit_to_popover(std::string event, nlohmann::json payload = nullptr) {
    emit(EventTarget::popover_only, std::move(event), std::move(payload));
  }
};

struct KeychainEntry {
  std::string service;
  std::string account;
};

// The system's secret store. Operations answer through their callback on the
// main thread, possibly later; a store that does not answer is given up on
// with an error rather than waited for forever.
class Keychain {
 public:
  using ReadDone = std::function<void(std::variant<std::optional<std::string>, std::string>)>;
  using Done = std::function<void(Failure)>;

  virtual ~Keychain() = default;
  // The secret, nothing when no item exists, or the store's error text.
  virtual void read(const KeychainEntry& entry, ReadDone done) = 0;
  // Creates the item or replaces its secret.
  virtual void write(const KeychainEntry& entry, std::string secret, Done done) = 0;
  // Removes the item; a missing item is not an error.
  virtual void remove(const KeychainEntry& entry, Done done) = 0;
};

// Opens URLs with the person's default applications.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual Failure open_url(const std::string& url) = 0;
};

struct TrayMenuItem {
  std::string id;  // "toggle-timer", "recent:<id>", "open", "quit"; empty for a separator
  std::string text;
  bool enabled = true;
  bool separator = false;
  bool operator==(const TrayMenuItem&) const = default;
};

enum class TrayButton { left, right, middle };

// A completed click on the tray icon. Tray hosts report the point of the
// click in screen pixels, not the icon's rectangle.
struct TrayClick {
  TrayButton button = TrayButton::left;
  int x = 0;
  int y = 0;
};

// The tray icon with its title, tooltip, image and menu.
class Tray {
 public:
  virtual ~Tray() = default;
  // An empty text clears the title.
  virtual void set_title(const std::string& title) = 0;
  virtual void set_tooltip(const std::string& tooltip) = 0;
  // (Re)publishes the icon's image; false when there is none to publish.
  virtual bool set_image() = 0;
  virtual void set_menu(std::vector<TrayMenuItem> items) = 0;
  virtual Failure set_visible(bool visible) = 0;
  virtual void on_menu_item(std::function<void(const std::string& id)> handler) = 0;
  virtual void on_click(std::function<void(const TrayClick& click)> handler) = 0;
};

// Runs work on the main thread after a delay. The click handling of the tray
// waits this way, so no thread sleeps for it.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  virtual void after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

// Modifier bits of an accelerator.
enum Modifier : unsigned {
  kShift = 1U << 0,
  kControl = 1U << 1,
  kAlt = 1U << 2,
  kSuper = 1U << 3,
};

// A parsed key combination: modifier bits and the key's X keysym name
// ("t", "F5", "space", "Return").
struct Accelerator {
  unsigned modifiers = 0;
  std::string key;
  bool operator==(const Accelerator&) const = default;
};

enum class KeyState { pressed, released };

// System-wide keyboard shortcuts.
class GlobalShortcut {
 public:
  virtual ~GlobalShortcut() = default;
  // Fails when the combination cannot be had (e.g. another program holds it).
  virtual Failure register_shortcut(const Accelerator& accelerator, std::function<void(KeyState)> handler) = 0;
  virtual Failure unregister_all() = 0;
};

// How long the person has not touched keyboard or pointer.
class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // Nothing when the source cannot be reached at the moment.
  virtual std::optional<std::chrono::seconds> idle_time() = 0;
};

class LaunchAtLogin {
 public:
  virtual ~LaunchAtLogin() = default;
  virtual std::variant<bool, std::string> is_enabled() = 0;
  virtual Failure enable() = 0;
  virtual Failure disable() = 0;
};

// Keeps one running process per person when the session bus, which normally
// enforces that, cannot be reached.
class InstanceLock {
 public:
  enum class Outcome {
    acquired,        // this process holds the lock until it exits
    held_elsewhere,  // another instance runs
    unavailable,     // the lock cannot be taken at all (no place for it)
  };
  virtual ~InstanceLock() = default;
  virtual Outcome try_acquire() = 0;
};

}  // namespace orvane_desktop_lib::platform
