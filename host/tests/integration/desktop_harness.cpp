/*
 * Gives an integration test the helpers it needs to drive a desktop host under X11 and a private
 * D-Bus session. Child processes start through posix_spawn with their output appended to a log,
 * and stop with SIGTERM and then SIGKILL. run_command captures a tool's standard output, and the
 * image helpers use it to run ImageMagick for screenshots, colour counts and picture comparisons.
 * PrivateBus starts a dbus-daemon: SilentSecretService claims the secrets name there and never
 * answers, and FakePanel serves a StatusNotifierWatcher on its own GLib thread that calls back
 * into the last registered item. ReportListener is a local HTTP server where a page posts step
 * reports and long-polls for queued work.
 */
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
#include <future>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace velmora_test {

namespace fs = std::filesystem;

// Polls every 50 ms until the condition holds or the deadline passes. The condition is checked
// before the deadline, so a zero timeout still evaluates it once, and a condition that turns true
// just at the deadline still counts.
bool wait_until(std::chrono::milliseconds timeout, const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// mkdtemp replaces the trailing XXXXXX in place and creates the directory with a unique name, so
// the finished pattern becomes the path.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "velmora-host-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// Removes the whole tree and ignores errors, because a destructor must not throw.
TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// Builds the child environment from the current one plus overrides, with overrides winning on
// equal keys. Entries without '=' are dropped. Because of the std::map, the result is sorted by
// key.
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

// The pointers point into the given strings, so that vector must stay alive and unchanged while
// they are used. The trailing nullptr ends the list as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

// Starts argv as a child with stdin from /dev/null and stdout plus stderr appended to the log.
// Throws if the spawn fails.
Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 fs::path log)
    : log_(std::move(log)) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in order in the child. Stdout is opened on the log first, so the dup2 that
  // follows sends stderr to the same log.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = environment_with(env);
  auto arg_pointers = pointers(args);
  auto env_pointers = pointers(envs);
  // posix_spawn does not search PATH, so argv[0] must be a usable path to the program.
  int failure = posix_spawn(&pid_, args.front().c_str(), &actions, nullptr, arg_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) throw std::runtime_error("could not start " + args.front());
}

Process::~Process() { stop(); }

// Records the exit status once; later calls return at once. Non-blocking unless block is set. A
// normal exit keeps its code, and a signal gives 128 plus its number, so SIGTERM (15) becomes 143.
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

// Returns the recorded status, or nothing if the child still runs after the timeout.
std::optional<int> Process::wait_exit(std::chrono::milliseconds timeout) {
  wait_until(timeout, [this] { return !running(); });
  return status_;
}

// Asks politely with SIGTERM and allows 15 s. After that it sends SIGKILL and waits without limit
// so the child is reaped.
void Process::stop() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  if (!wait_exit(15s)) {
    kill(pid_, SIGKILL);
    reap(true);
  }
}

// Runs a command found through PATH with the current environment, feeds it input on stdin, and
// returns everything it wrote to stdout. Stderr is not captured, and the exit status is collected
// but ignored.
std::string run_command(const std::vector<std::string>& argv, const std::string& input) {
  std::array<int, 2> in_pipe{};
  std::array<int, 2> out_pipe{};
  if (pipe(in_pipe.data()) != 0 || pipe(out_pipe.data()) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the read end of the input pipe becomes stdin and the write end of the output
  // pipe becomes stdout. The unused ends are closed so the pipes can reach end-of-file.
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  std::vector<std::string> args = argv;
  auto arg_pointers = pointers(args);
  pid_t pid = -1;
  int failure = posix_spawnp(&pid, args.front().c_str(), &actions, nullptr, arg_pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its copies of the child's ends. Otherwise the read loop below would never
  // see end-of-file, since the parent would still hold a writer.
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (failure != 0) throw std::runtime_error("could not run " + args.front());
  // All input is written and stdin closed before any output is read.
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

// Removes any old file so the exists check reflects this capture only. Success needs the
// screenshot to exist and have more than one unique colour: identify's %k printing "1" means a
// single flat colour.
bool shoot(unsigned long window, const fs::path& file) {
  fs::remove(file);
  run_command({"import", "-window", std::to_string(window), file.string()});
  return fs::exists(file) && run_command({"identify", "-format", "%k", file.string()}) != "1";
}

// Number of unique colours in the image, or 0 when identify fails or prints something that is not
// a number.
std::size_t colours(const fs::path& file) {
  try {
    return std::stoul(run_command({"identify", "-format", "%k", file.string()}));
  } catch (const std::exception&) {
    return 0;
  }
}

namespace {

// Formats a box as an ImageMagick geometry: width 10, height 20, x 5, y 7 gives "10x20+5+7".
std::string geometry(const Box& box) {
  return std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x) + "+" +
         std::to_string(box.y);
}

}  // namespace

// True when more than the given number of pixels differ between a and b, optionally counting only
// inside a box. Output that cannot be parsed counts as no difference.
bool differs(const fs::path& a, const fs::path& b, long pixels, std::optional<Box> within) {
  // compare writes the count of differing pixels to standard error.
  std::string region = within ? geometry(*within) : "";
  // Inside sh -c the extra arguments become $0, $1 and $2. ${2:+...} adds -extract only when the
  // region is not empty, and 2>&1 moves compare's count onto the captured stdout.
  std::string count = run_command({"sh", "-c", "compare -metric AE ${2:+-extract \"$2\"} \"$0\" \"$1\" null: 2>&1",
                                   a.string(), b.string(), region});
  try {
    return std::stod(count) > static_cast<double>(pixels);
  } catch (const std::exception&) {
    return false;
  }
}

// Mean grey level of the image, from 0 for black to 1 for white, or -1 when the command or the
// parse fails.
double lightness(const fs::path& file) {
  try {
    return std::stod(run_command({"convert", file.string(), "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"}));
  } catch (const std::exception&) {
    return -1;
  }
}

namespace {

// ImageMagick arguments that turn the pixels of `colour` white and the rest
// black, after cropping to `within`.
std::vector<std::string> colour_mask(const fs::path& file, const std::string& colour, std::optional<Box> within) {
  // -alpha off drops transparency, so transparent pixels are judged by their colour channels only.
  std::vector<std::string> args{"convert", file.string(), "-alpha", "off"};
  // +repage clears the crop's page offset, so later measurements are relative to the crop's
  // corner.
  if (within) args.insert(args.end(), {"-crop", geometry(*within), "+repage"});
  // Non-matching pixels are blackened first and matching ones whitened second. In the reverse
  // order, +opaque would blacken the freshly whitened pixels too unless the colour were white. The
  // 3% fuzz lets near matches count.
  args.insert(args.end(), {"-fuzz", "3%", "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque", colour});
  return args;
}

}  // namespace

// On the black and white mask, mean times width times height is the number of white pixels: a
// 100x50 crop with mean 0.1 gives 500. Failure gives 0.
long pixels_of(const fs::path& file, const std::string& colour, std::optional<Box> within) {
  auto args = colour_mask(file, colour, within);
  args.insert(args.end(), {"-format", "%[fx:round(mean*w*h)]", "info:"});
  try {
    return std::stol(run_command(args));
  } catch (const std::exception&) {
    return 0;
  }
}

// Bounding box of the pixels matching the colour, in whole-image coordinates. Returns nothing when
// no pixel matches or the trim box cannot be parsed.
std::optional<Box> box_of(const fs::path& file, const std::string& colour, std::optional<Box> within) {
  if (pixels_of(file, colour, within) == 0) return std::nullopt;
  auto args = colour_mask(file, colour, within);
  // %@ prints the trim bounding box as WxH+X+Y, the same layout the sscanf below expects.
  args.insert(args.end(), {"-format", "%@", "info:"});
  Box box;
  if (std::sscanf(run_command(args).c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y) != 4) {
    return std::nullopt;
  }
  // Offsets are relative to the crop after +repage, so the crop's corner is added back: a crop at
  // x 100 with a box at x 5 gives 105.
  if (within) {
    box.x += within->x;
    box.y += within->y;
  }
  return box;
}

namespace {

// Windows may vanish between listing and querying them; that is no failure.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Set by grab_key's error handler. The handler is a lambda without captures, so it can become a
// plain function pointer and must reach state through this namespace-level flag.
bool grab_failed_ = false;

// Reads a string property of the given type. The length is in 32-bit units, so up to 16 KiB is
// asked for. For 8-bit data, count is the number of bytes. A missing property gives nothing.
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

// Reads one CARDINAL. Xlib hands back 32-bit items as C longs, which is why the data is read as
// unsigned long. Anything other than a single 32-bit item gives nothing.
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

// Opens the display named by the environment. Installs the ignoring handler for the whole process,
// since Xlib's default handler ends the program on the first error.
XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("no X display (run under scripts/desktop-session.sh)");
  XSetErrorHandler(ignore_x_errors);
}

XDisplay::~XDisplay() { XCloseDisplay(display_); }

// Searches only the direct children of the root window and returns the first one whose _NET_WM_PID
// equals pid and whose WM_WINDOW_ROLE equals role. A window without either property never matches.
std::optional<unsigned long> XDisplay::find_window(pid_t pid, const std::string& role) {
  Window root = DefaultRootWindow(display_);
  Window root_return = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, root, &root_return, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<unsigned long> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    // An empty optional compares unequal to any pid, so windows without the property are skipped.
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

// Both IsViewable and IsUnviewable count as mapped; only IsUnmapped, or a window that no longer
// exists, gives false.
bool XDisplay::is_mapped(unsigned long window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return false;
  return attributes.map_state != IsUnmapped;
}

// Prefers the UTF-8 _NET_WM_NAME, falls back to the legacy WM_NAME, and gives an empty string when
// neither is set.
std::string XDisplay::title(unsigned long window) {
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  if (auto name = text_property(display_, window, "_NET_WM_NAME", utf8)) return *name;
  return text_property(display_, window, "WM_NAME", XA_STRING).value_or("");
}

// Sends the WM_DELETE_WINDOW protocol message straight to the window, the same request a close
// button produces. XSync makes sure it has left before returning.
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

// Root-relative coordinates of the window's top-left corner.
std::pair<int, int> XDisplay::position(unsigned long window) {
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y};
}

// True when the window's _NET_WM_STATE list, of up to 64 atoms, holds _NET_WM_STATE_SKIP_TASKBAR.
// A missing property gives false.
bool XDisplay::skips_taskbar(unsigned long window) {
  Atom property = XInternAtom(display_, "_NET_WM_STATE", False);
  Atom skip = XInternAtom(display_, "_NET_WM_STATE_SKIP_TASKBAR", False);
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, property, 0, 64, False, XA_ATOM, &actual_type, &format, &count, &remaining,
                         &data) != Success ||
      data == nullptr) {
    return false;
  }
  bool found = false;
  auto* atoms = reinterpret_cast<Atom*>(data);
  for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == skip;
  XFree(data);
  return found;
}

// Tries a global grab of the key on the root window. An unknown keysym gives keycode 0 and false.
// The grab is not released here.
bool XDisplay::grab_key(const std::string& keysym, unsigned modifiers) {
  KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym.c_str()));
  if (code == 0) return false;
  grab_failed_ = false;
  // X reports BadAccess when another client already holds this key and modifier grab. That is the
  // only error taken as failure.
  XSetErrorHandler([](Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) grab_failed_ = true;
    return 0;
  });
  XGrabKey(display_, code, modifiers, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
  // XSync forces any error from the grab to arrive while the temporary handler is still installed,
  // before the ignoring handler is restored.
  XSync(display_, False);
  XSetErrorHandler(ignore_x_errors);
  return !grab_failed_;
}

// Writes a bus config that listens on a unix socket in dir, uses EXTERNAL auth and allows everyone
// to own and send. It then runs dbus-daemon in the foreground with output in bus.log. ready_ is
// true only if the socket appears within 10 s.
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

// Dropping a message from a filter means returning nullptr and releasing the reference the filter
// was given. Each incoming method call therefore gets no reply at all, while replies and signals
// pass through.
GDBusMessage* drop_incoming_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming != FALSE && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    g_object_unref(message);
    return nullptr;
  }
  return message;
}

}  // namespace

// Connects to the bus, installs the dropping filter, and asks for org.freedesktop.secrets without
// queueing. owns_name_ is true only if this connection became the primary owner. A failed
// connection leaves connection_ null and owns_name_ unchanged.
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

namespace {

constexpr const char* kWatcherXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

// Summarises each (width, height, bytes) pixmap by its size and byte count; the pixel bytes
// themselves are not copied.
nlohmann::json pixmaps_json(GVariant* value) {
  nlohmann::json list = nlohmann::json::array();
  GVariantIter iter;
  g_variant_iter_init(&iter, value);
  gint32 width = 0;
  gint32 height = 0;
  GVariant* bytes = nullptr;
  while (g_variant_iter_next(&iter, "(ii@ay)", &width, &height, &bytes)) {
    list.push_back({{"width", width}, {"height", height}, {"bytes", g_variant_n_children(bytes)}});
    g_variant_unref(bytes);
  }
  return list;
}

// Turns the property shapes a status item uses into JSON: strings and object paths, booleans,
// int32, pixmap lists, and the tooltip struct, whose icon name is read but not kept. Anything else
// becomes {"unhandled": printed form}.
nlohmann::json variant_json(GVariant* value) {
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
    return g_variant_get_string(value, nullptr);
  }
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) return g_variant_get_boolean(value) != FALSE;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)"))) return pixmaps_json(value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE("(sa(iiay)ss)"))) {
    const gchar* icon = nullptr;
    GVariant* images = nullptr;
    const gchar* title = nullptr;
    const gchar* text = nullptr;
    // The &s strings are borrowed from value and stay valid only while it lives, which covers
    // their copy into the JSON below.
    g_variant_get(value, "(&s@a(iiay)&s&s)", &icon, &images, &title, &text);
    nlohmann::json tooltip{{"title", title}, {"text", text}, {"images", pixmaps_json(images)}};
    g_variant_unref(images);
    return tooltip;
  }
  gchar* printed = g_variant_print(value, TRUE);
  std::string text = printed;
  g_free(printed);
  return {{"unhandled", text}};
}

}  // namespace

struct PanelGlue {
  // Handles both watcher methods. Only item registration is recorded, and every call gets an empty
  // reply.
  static void method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* name,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* panel = static_cast<FakePanel*>(data);
    if (std::string(name) == "RegisterStatusNotifierItem") {
      const gchar* service = nullptr;
      g_variant_get(parameters, "(&s)", &service);
      // Items may name themselves by bus name or by object path.
      std::string item = service[0] == '/' ? std::string(sender) : std::string(service);
      std::lock_guard<std::mutex> guard(panel->lock_);
      panel->registrations_.push_back(item);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  // Reports a host as registered, protocol version 0, and otherwise the list of registered items,
  // read under the lock because this runs on the panel thread.
  static GVariant* property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                            gpointer data) {
    auto* panel = static_cast<FakePanel*>(data);
    std::string property_name = name;
    if (property_name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (property_name == "ProtocolVersion") return g_variant_new_int32(0);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    std::lock_guard<std::mutex> guard(panel->lock_);
    for (const auto& item : panel->registrations_) g_variant_builder_add(&builder, "s", item.c_str());
    return g_variant_builder_end(&builder);
  }
};

namespace {

// Asks for the name with the do-not-queue flag (4) and is true only for reply 1, primary owner. A
// failed call gives false.
bool request_name(GDBusConnection* connection, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4U),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply == nullptr) return false;
  guint32 outcome = 0;
  g_variant_get(reply, "(u)", &outcome);
  g_variant_unref(reply);
  return outcome == 1;
}

}  // namespace

// Runs the watcher on its own GLib context and thread. The connection is created after pushing
// that context as thread default, so its method and property callbacks are dispatched on this
// thread. The constructor blocks until setup is done.
FakePanel::FakePanel(const std::string& address) {
  std::promise<void> ready;
  auto started = ready.get_future();
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // ready is captured by reference; that is valid only because started.wait() below keeps the
  // constructor's frame alive until set_value.
  thread_ = std::thread([this, address, &ready] {
    g_main_context_push_thread_default(context_);
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (connection_ != nullptr) {
      // Parsed once per process and shared by every panel; the vtable is static because
      // registration keeps the pointer.
      static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
      static const GDBusInterfaceVTable vtable{PanelGlue::method, PanelGlue::property, nullptr, {}};
      g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      owns_name_ = request_name(connection_, "org.kde.StatusNotifierWatcher");
    }
    // Signalled even when the connection failed, so the constructor never hangs; connection_ stays
    // null in that case.
    ready.set_value();
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  started.wait();
}

// The loop must stop and the thread be joined before the connection and context it uses are freed.
FakePanel::~FakePanel() {
  g_main_loop_quit(loop_);
  thread_.join();
  if (connection_ != nullptr) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

std::vector<std::string> FakePanel::registrations() {
  std::lock_guard<std::mutex> guard(lock_);
  return registrations_;
}

// Reads one StatusNotifierItem property from the most recently registered item at
// /StatusNotifierItem. Gives JSON null when nothing is registered, there is no connection, or the
// call fails within 5 s.
nlohmann::json FakePanel::property(const std::string& name) {
  auto items = registrations();
  if (items.empty() || connection_ == nullptr) return nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, items.back().c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      5000, nullptr, nullptr);
  if (reply == nullptr) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  nlohmann::json result = variant_json(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return result;
}

// Calls an item method such as Activate with x and y on the newest item. True means a reply
// arrived within 5 s.
bool FakePanel::call_item(const std::string& method, int x, int y) {
  auto items = registrations();
  if (items.empty() || connection_ == nullptr) return false;
  GVariant* reply = g_dbus_connection_call_sync(connection_, items.back().c_str(), "/StatusNotifierItem",
                                                "org.kde.StatusNotifierItem", method.c_str(), g_variant_new("(ii)", x, y),
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

// Fetches the item's whole dbusmenu layout (root 0, depth -1, all properties) and returns its
// top-level entries only. Entries default to an empty label, enabled, and type standard when a
// property is absent.
nlohmann::json FakePanel::menu() {
  nlohmann::json items = nlohmann::json::array();
  auto registered = registrations();
  if (registered.empty() || connection_ == nullptr) return items;
  std::string menu_path = property("Menu").get<std::string>();
  const gchar* no_properties[] = {nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, registered.back().c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii^as)", 0, -1, no_properties), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply == nullptr) return items;
  guint32 revision = 0;
  GVariant* layout = nullptr;
  g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
  // The layout is (id, properties, children), so child 2 is the array of boxed child layouts.
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize index = 0; index < g_variant_n_children(children); ++index) {
    GVariant* boxed = g_variant_get_child_value(children, index);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* grandchildren = nullptr;
    g_variant_get(child, "(i@a{sv}@av)", &id, &properties, &grandchildren);
    nlohmann::json item{{"id", id}, {"label", ""}, {"enabled", true}, {"type", "standard"}};
    const gchar* text = nullptr;
    gboolean flag = TRUE;
    if (g_variant_lookup(properties, "label", "&s", &text)) item["label"] = text;
    if (g_variant_lookup(properties, "type", "&s", &text)) item["type"] = text;
    if (g_variant_lookup(properties, "enabled", "b", &flag)) item["enabled"] = flag != FALSE;
    items.push_back(item);
    g_variant_unref(grandchildren);
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return items;
}

// One line per top-level entry: "---" for separators, otherwise the label, with " (disabled)"
// appended when disabled, so a disabled Quit shows as "Quit (disabled)".
std::vector<std::string> FakePanel::menu_texts() {
  std::vector<std::string> texts;
  for (const auto& item : menu()) {
    if (item["type"] == "separator") {
      texts.emplace_back("---");
    } else {
      texts.push_back(item["label"].get<std::string>() + (item["enabled"].get<bool>() ? "" : " (disabled)"));
    }
  }
  return texts;
}

// Id of the first top-level entry with exactly this label, or -1 if none has it.
int FakePanel::menu_id(const std::string& text) {
  for (const auto& item : menu()) {
    if (item["label"] == text) return item["id"].get<int>();
  }
  return -1;
}

// Sends a dbusmenu "clicked" event for the entry with an int32 0 payload and timestamp 0. True
// when a reply arrived within 5 s.
bool FakePanel::click_menu(int id) {
  auto items = registrations();
  if (items.empty() || connection_ == nullptr) return false;
  std::string menu_path = property("Menu").get<std::string>();
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, items.back().c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0U), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

// Gives up the watcher name and takes it again, so the bus sees the owner go and come back as if
// the panel had restarted. Registrations already recorded are kept.
void FakePanel::restart() {
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
  owns_name_ = request_name(connection_, "org.kde.StatusNotifierWatcher");
}

// Binds to loopback only. Handlers run on the server's threads, so every shared field is touched
// under lock_. A failed bind leaves listening_ false and no thread.
ReportListener::ReportListener(int port) {
  server_.set_default_headers({{"Access-Control-Allow-Origin", "*"}});
  server_.Post("/report", [this](const httplib::Request& request, httplib::Response& response) {
    // Parsing without exceptions turns a malformed body into a discarded JSON value. It is stored
    // anyway, and later lookups skip it because it is not an object.
    auto report = nlohmann::json::parse(request.body, nullptr, false);
    {
      std::lock_guard<std::mutex> guard(lock_);
      reports_.push_back(report);
    }
    response.set_content("{}", "application/json");
  });
  // The fixture page asks here for work from the test (a long poll).
  server_.Get("/next", [this](const httplib::Request& request, httplib::Response& response) {
    std::string label = request.get_param_value("label");
    std::unique_lock<std::mutex> guard(lock_);
    // Waits up to 10 s for work for this label, or for shutdown. operator[] creates an empty queue
    // for a label not yet seen.
    work_ready_.wait_for(guard, 10s, [&] { return stopping_ || !work_[label].empty(); });
    nlohmann::json work = nullptr;
    if (!work_[label].empty()) {
      work = work_[label].front();
      work_[label].erase(work_[label].begin());
    }
    // Sends the oldest queued item, or JSON null when the wait ended with nothing to hand out.
    response.set_content(work.dump(), "application/json");
  });
  // Registered after /next so the specific routes match first. Any other GET path is recorded and
  // answered with a small page.
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> guard(lock_);
    other_requests_.push_back(request.path);
    response.set_content("<p>loaded inside the host</p>", "text/html");
  });
  listening_ = server_.bind_to_port("127.0.0.1", port);
  if (listening_) thread_ = std::thread([this] { server_.listen_after_bind(); });
}

// stopping_ is set under the lock and waiters are notified, so pending /next polls return now
// instead of holding server shutdown for up to 10 s.
ReportListener::~ReportListener() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

// First stored report whose "step" equals step, so a later report for the same step is not seen
// here.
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

std::vector<nlohmann::json> ReportListener::reports(const std::string& step) {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<nlohmann::json> found;
  for (const auto& report : reports_) {
    if (report.is_object() && report.value("step", "") == step) found.push_back(report);
  }
  return found;
}

// Queues a work item for the page polling with this label and gives it a unique step name. The
// first call gives "work-1". It then waits for the report carrying that name and strips the
// bookkeeping fields from it. Returns nothing on timeout.
std::optional<nlohmann::json> ReportListener::run(const std::string& label, const std::string& kind,
                                                  const std::string& name, const nlohmann::json& args,
                                                  std::chrono::milliseconds timeout) {
  std::string step;
  {
    std::lock_guard<std::mutex> guard(lock_);
    step = "work-" + std::to_string(++next_work_);
    work_[label].push_back({{"step", step}, {"kind", kind}, {"name", name}, {"args", args}});
  }
  work_ready_.notify_all();
  auto outcome = wait_for(step, timeout);
  if (outcome) {
    outcome->erase("view");
    outcome->erase("step");
    outcome->erase("label");
  }
  return outcome;
}

// Paths of GET requests that matched neither /report nor /next, in arrival order.
std::vector<std::string> ReportListener::other_requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return other_requests_;
}

}  // namespace velmora_test
