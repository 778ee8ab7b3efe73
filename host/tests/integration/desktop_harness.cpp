#include "desktop_harness.hpp"

#include <gio/gio.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace velmora_test {

namespace fs = std::filesystem;

bool wait_until(std::chrono::milliseconds timeout, const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "velmora-host-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

std::vector<std::string> environment_with(const std::map<std::string, std::string>& overrides) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    auto equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [key, value] : overrides) merged[key] = value;
  std::vector<std::string> result;
  for (const auto& [key, value] : merged) result.push_back(key + "=" + value);
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 fs::path log)
    : log_(std::move(log)) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = environment_with(env);
  auto arg_pointers = pointers(args);
  auto env_pointers = pointers(envs);
  int failure = posix_spawn(&pid_, args.front().c_str(), &actions, nullptr, arg_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) throw std::runtime_error("could not start " + args.front());
}

Process::~Process() { stop(); }

void Process::reap(bool block) {
  if (status_ || pid_ <= 0) return;
  int raw = 0;
  pid_t done = waitpid(pid_, &raw, block ? 0 : WNOHANG);
  if (done == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

bool Process::running() {
  reap(false);
  return !status_.has_value();
}

std::optional<int> Process::wait_exit(std::chrono::milliseconds timeout) {
  wait_until(timeout, [this] { return !running(); });
  return status_;
}

void Process::stop() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  if (!wait_exit(15s)) {
    kill(pid_, SIGKILL);
    reap(true);
  }
}

std::string run_command(const std::vector<std::string>& argv, const std::string& input) {
  std::array<int, 2> in_pipe{};
  std::array<int, 2> out_pipe{};
  if (pipe(in_pipe.data()) != 0 || pipe(out_pipe.data()) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  std::vector<std::string> args = argv;
  auto arg_pointers = pointers(args);
  pid_t pid = -1;
  int failure = posix_spawnp(&pid, args.front().c_str(), &actions, nullptr, arg_pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (failure != 0) throw std::runtime_error("could not run " + args.front());
  if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) throw std::runtime_error("write failed");
  close(in_pipe[1]);
  std::string output;
  std::array<char, 4096> buffer{};
  ssize_t got = 0;
  while ((got = read(out_pipe[0], buffer.data(), buffer.size())) > 0) output.append(buffer.data(), static_cast<size_t>(got));
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return output;
}

namespace {

// Windows may vanish between listing and querying them; that is no failure.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

std::optional<std::string> text_property(Display* display, Window window, const char* name, Atom type) {
  Atom property = XInternAtom(display, name, False);
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type, &format, &count, &remaining,
                         &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::string text(reinterpret_cast<char*>(data), count);
  XFree(data);
  return text;
}

std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name) {
  Atom property = XInternAtom(display, name, False);
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &actual_type, &format, &count,
                         &remaining, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<unsigned long> value;
  if (count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
  XFree(data);
  return value;
}

}  // namespace

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("no X display (run under scripts/desktop-session.sh)");
  XSetErrorHandler(ignore_x_errors);
}

XDisplay::~XDisplay() { XCloseDisplay(display_); }

std::optional<unsigned long> XDisplay::find_window(pid_t pid, const std::string& role) {
  Window root = DefaultRootWindow(display_);
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, root, &root_return, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<unsigned long> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    if (cardinal_property(display_, children[i], "_NET_WM_PID") != static_cast<unsigned long>(pid)) continue;
    if (text_property(display_, children[i], "WM_WINDOW_ROLE", XA_STRING) == role) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool XDisplay::exists(unsigned long window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) != 0;
}

bool XDisplay::is_mapped(unsigned long window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
  return attributes.map_state != IsUnmapped;
}

std::string XDisplay::title(unsigned long window) {
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  if (auto name = text_property(display_, window, "_NET_WM_NAME", utf8)) return *name;
  return text_property(display_, window, "WM_NAME", XA_STRING).value_or("");
}

void XDisplay::request_close(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

PrivateBus::PrivateBus(const fs::path& dir) {
  fs::create_directories(dir);
  fs::path socket = dir / "bus";
  address_ = "unix:path=" + socket.string();
  std::ofstream(dir / "bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
      << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      << "<busconfig>\n  <type>session</type>\n  <listen>" << address_ << "</listen>\n"
      << "  <auth>EXTERNAL</auth>\n"
      << "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      << "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
  daemon_ = std::make_unique<Process>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + (dir / "bus.conf").string()},
      std::map<std::string, std::string>{}, dir / "bus.log");
  ready_ = wait_until(10s, [&] { return fs::exists(socket); });
}

namespace {

GDBusMessage* drop_incoming_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming != FALSE && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    g_object_unref(message);
    return nullptr;
  }
  return message;
}

}  // namespace

SilentSecretService::SilentSecretService(const std::string& address) {
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection_ == nullptr) {
    g_clear_error(&error);
    return;
  }
  g_dbus_connection_add_filter(connection_, drop_incoming_calls, nullptr, nullptr);
  constexpr guint32 do_not_queue = 4;
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.secrets", do_not_queue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (reply != nullptr) {
    guint32 outcome = 0;
    g_variant_get(reply, "(u)", &outcome);
    owns_name_ = outcome == 1;  // primary owner
    g_variant_unref(reply);
  }
  g_clear_error(&error);
}

SilentSecretService::~SilentSecretService() {
  if (connection_ != nullptr) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
}

ReportListener::ReportListener(int port) {
  server_.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
  server_.Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
    auto report = nlohmann::json::parse(request.body, nullptr, false);
    {
      std::lock_guard<std::mutex> guard(lock_);
      reports_.push_back(report);
    }
    response.set_content("{}", "application/json");
  });
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> guard(lock_);
    other_requests_.push_back(request.path);
    response.set_content("<p>loaded inside the host</p>", "text/html");
  });
  listening_ = server_.bind_to_port("127.0.0.1", port);
  if (listening_) thread_ = std::thread([this] { server_.listen_after_bind(); });
}

ReportListener::~ReportListener() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::optional<nlohmann::json> ReportListener::report(const std::string& step) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& report : reports_) {
    if (report.is_object() && report.value("step", "") == step) return report;
  }
  return std::nullopt;
}

std::optional<nlohmann::json> ReportListener::wait_for(const std::string& step, std::chrono::milliseconds timeout) {
  std::optional<nlohmann::json> found;
  wait_until(timeout, [&] { return (found = report(step)).has_value(); });
  return found;
}

std::vector<std::string> ReportListener::other_requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return other_requests_;
}

}  // namespace velmora_test
