#pragma once

// Helpers for tests that run the real program on a (virtual) X display with
// a session bus: child processes, X windows, the fixture page's reports.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _XDisplay Display;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainLoop GMainLoop;
typedef struct _GMainContext GMainContext;

namespace velmora_test {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `timeout` passes; never a fixed sleep.
bool wait_until(std::chrono::milliseconds timeout, const std::function<bool()>& condition);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string read_text(const std::filesystem::path& file);

// A child process with its output in a log file. Stopped (and reaped) when
// destroyed.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          std::filesystem::path log);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  void stop();
  std::string log() const { return read_text(log_); }

 private:
  void reap(bool block);
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path log_;
};

// Runs a short command to completion and returns its standard output.
std::string run_command(const std::vector<std::string>& argv, const std::string& input = "");

// Pictures of X windows (ImageMagick's import, identify and compare).
// Takes a picture of `window`; true when it shows something drawn (more than
// one colour).
bool shoot(unsigned long window, const std::filesystem::path& file);
// How many distinct colours a picture has (0 when it cannot be read).
std::size_t colours(const std::filesystem::path& file);
// A rectangle of a picture, in pixels from its top-left corner.
struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
// Whether two pictures differ in more than `pixels` pixels (by default a
// caret's blink is not a new view), inside `within` when given.
bool differs(const std::filesystem::path& a, const std::filesystem::path& b, long pixels = 500,
             std::optional<Box> within = std::nullopt);
// The picture's mean lightness, from 0 (black) to 1 (white).
double lightness(const std::filesystem::path& file);
// How many pixels of the picture are within a few percent of `colour`
// ("#rrggbb"), inside `within` when given.
long pixels_of(const std::filesystem::path& file, const std::string& colour, std::optional<Box> within = std::nullopt);
// The smallest box around the pixels of `colour` inside `within` (the whole
// picture when absent), in the picture's coordinates; none when there are none.
std::optional<Box> box_of(const std::filesystem::path& file, const std::string& colour,
                          std::optional<Box> within = std::nullopt);

class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // The top-level window of process `pid` whose WM_WINDOW_ROLE is `role`.
  std::optional<unsigned long> find_window(pid_t pid, const std::string& role);
  bool exists(unsigned long window);
  bool is_mapped(unsigned long window);
  std::string title(unsigned long window);
  // What a window manager sends when the person clicks the close button.
  void request_close(unsigned long window);
  // The window's top-left corner on the screen.
  std::pair<int, int> position(unsigned long window);
  // Whether the window asks to stay out of the taskbar (_NET_WM_STATE).
  bool skips_taskbar(unsigned long window);
  // Grabs a key combination on the root window as another program would;
  // false when the grab failed.
  bool grab_key(const std::string& keysym, unsigned modifiers);

 private:
  Display* display_;
};

// A session bus of the test's own with no service activation: only what the
// test puts on it is there.
class PrivateBus {
 public:
  explicit PrivateBus(const std::filesystem::path& dir);
  const std::string& address() const { return address_; }
  bool ready() const { return ready_; }

 private:
  std::string address_;
  std::unique_ptr<Process> daemon_;
  bool ready_ = false;
};

// Owns the Secret Service's name on a bus and never answers a call, like a
// keyring stuck behind a prompt nobody sees.
class SilentSecretService {
 public:
  explicit SilentSecretService(const std::string& address);
  ~SilentSecretService();
  SilentSecretService(const SilentSecretService&) = delete;
  SilentSecretService& operator=(const SilentSecretService&) = delete;
  bool owns_name() const { return owns_name_; }

 private:
  GDBusConnection* connection_ = nullptr;
  bool owns_name_ = false;
};

// Plays the desktop panel: owns org.kde.StatusNotifierWatcher on a bus,
// notes the tray items that register, and talks to them like a panel does
// (item properties, Activate, the dbusmenu layout and clicks).
class FakePanel {
 public:
  explicit FakePanel(const std::string& address);
  ~FakePanel();
  FakePanel(const FakePanel&) = delete;
  FakePanel& operator=(const FakePanel&) = delete;

  bool owns_name() const { return owns_name_; }
  // Bus names of the items that registered, oldest first.
  std::vector<std::string> registrations();
  // A property of the last registered item as JSON (pixmaps as
  // [{width, height, bytes}], the tooltip as {title, text}).
  nlohmann::json property(const std::string& name);
  // Calls a method of the last registered item with two int32 arguments.
  bool call_item(const std::string& method, int x, int y);
  // The top-level menu items: [{id, label, enabled, type}].
  nlohmann::json menu();
  // The menu as texts: "---" for a separator, " (disabled)" marks.
  std::vector<std::string> menu_texts();
  // The id of the item that reads `text`, or -1.
  int menu_id(const std::string& text);
  bool click_menu(int id);
  // Lets go of the watcher name and takes it again, like a panel restart.
  void restart();

 private:
  GDBusConnection* connection_ = nullptr;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  GMainContext* context_ = nullptr;
  bool owns_name_ = false;
  std::mutex lock_;
  std::vector<std::string> registrations_;
  friend struct PanelGlue;
};

// The integration test's HTTP listener: collects the fixture page's reports
// and remembers every other request that reached it.
class ReportListener {
 public:
  explicit ReportListener(int port);
  ~ReportListener();
  ReportListener(const ReportListener&) = delete;
  ReportListener& operator=(const ReportListener&) = delete;

  bool listening() const { return listening_; }
  std::optional<nlohmann::json> report(const std::string& step);
  std::optional<nlohmann::json> wait_for(const std::string& step, std::chrono::milliseconds timeout);
  std::vector<std::string> other_requests();
  // Every report of `step`, oldest first.
  std::vector<nlohmann::json> reports(const std::string& step);

  // Has the fixture page in the window `label` run a host command (kind
  // "command") or facility operation ("facility") and waits for its outcome
  // ({ok, value} or {ok: false, error}).
  std::optional<nlohmann::json> run(const std::string& label, const std::string& kind, const std::string& name,
                                    const nlohmann::json& args, std::chrono::milliseconds timeout);

 private:
  std::condition_variable work_ready_;
  std::map<std::string, std::vector<nlohmann::json>> work_;
  int next_work_ = 0;
  bool stopping_ = false;

  httplib::Server server_;
  std::thread thread_;
  bool listening_ = false;
  std::mutex lock_;
  std::vector<nlohmann::json> reports_;
  std::vector<std::string> other_requests_;
};

}  // namespace velmora_test
