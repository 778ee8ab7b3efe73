// A whole native sign-in with the real program and the real web client, built
// for a Service this test starts: the test plays the system browser (the
// session's default http handler records the URL the program opens), signs
// in on the Service's development page and hands the "velmoratime:" link back
// through the desktop entry, as a browser does. Every wait has a deadline.

#include "host_fixtures.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace velmora_test {
namespace {

const std::string kServiceOrigin = "http://127.0.0.1:" + std::to_string(VELMORA_SIGNIN_SERVICE_PORT);
constexpr const char* kPerson = "member@demo.velmora.test";

// The reference Service on a fresh database with the demo workspace.
class TestService {
 public:
  explicit TestService(const fs::path& dir)
      : process_({VELMORA_SERVICE_EXE, "--listen", "127.0.0.1:" + std::to_string(VELMORA_SIGNIN_SERVICE_PORT),
                  "--db", (dir / "service.db").string(), "--demo"},
                 {}, dir / "service.log") {
    ready_ = wait_until(20s, [&] {
      httplib::Client client(kServiceOrigin);
      auto reply = client.Get("/api/auth/availability");
      return reply && reply->status == 200;
    });
  }
  bool ready() const { return ready_; }
  std::string log() const { return process_.log(); }

 private:
  Process process_;
  bool ready_ = false;
};

std::string secret(const std::string& account) {
  return run_command({"secret-tool", "lookup", "service", kAppId, "account", account});
}

std::string utf16le(const std::string& ascii) {
  std::string wide;
  for (char c : ascii) {
    wide.push_back(c);
    wide.push_back('\0');
  }
  return wide;
}

// Files under `dir` whose bytes hold `text` as UTF-8 or as UTF-16 (WebKit's
// local storage keeps UTF-16).
std::vector<std::string> files_holding(const fs::path& dir, const std::string& text) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ignored)) {
    if (!entry.is_regular_file(ignored)) continue;
    std::string bytes = read_text(entry.path());
    if (bytes.find(text) != std::string::npos || bytes.find(utf16le(text)) != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

std::string last_line_with(const std::string& text, const std::string& needle) {
  std::istringstream lines(text);
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    if (line.find(needle) != std::string::npos) last = line;
  }
  return last;
}

std::string form_encode(const std::string& value) {
  std::string out;
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The raw code of a "velmoratime:" link, as the Service wrote it.
std::string extract_code(const std::string& link) {
  std::size_t at = link.find("code=");
  if (at == std::string::npos) return {};
  std::size_t end = link.find('&', at);
  return link.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

// Takes a picture of `window`; true when it shows something drawn (more than
// one colour).
bool shoot(unsigned long window, const fs::path& file) {
  fs::remove(file);
  run_command({"import", "-window", std::to_string(window), file.string()});
  return fs::exists(file) && run_command({"identify", "-format", "%k", file.string()}) != "1";
}

std::size_t colours(const fs::path& file) {
  try {
    return std::stoul(run_command({"identify", "-format", "%k", file.string()}));
  } catch (const std::exception&) {
    return 0;
  }
}

// Whether two pictures differ in more than a few pixels (a caret's blink is
// not a new view).
bool differs(const fs::path& a, const fs::path& b) {
  // compare writes the count of differing pixels to standard error.
  std::string count = run_command({"sh", "-c", "compare -metric AE \"$0\" \"$1\" null: 2>&1", a.string(), b.string()});
  try {
    return std::stod(count) > 500;
  } catch (const std::exception&) {
    return false;
  }
}

class NativeSignIn : public HostTest {};

TEST_F(NativeSignIn, TheBrowsersLinkSignsTheProgramInWithTokensOnlyInTheKeyring) {
  TempDir service_dir;  // outside the home: its database knows the person
  TestService service(service_dir.path());
  ASSERT_TRUE(service.ready()) << "the Service did not start on port " << VELMORA_SIGNIN_SERVICE_PORT << ":\n"
                               << service.log();
  run_command({"secret-tool", "clear", "service", kAppId, "account", "access_token"});
  run_command({"secret-tool", "clear", "service", kAppId, "account", "refresh_token"});

  // The desktop entry the program ships, installed for this session's user.
  auto install = std::make_unique<Process>(
      std::vector<std::string>{"/bin/bash", VELMORA_INSTALL_DESKTOP_ENTRY, VELMORA_SIGNIN_EXE, kAppId}, environment(),
      home.path() / "install.log");
  ASSERT_EQ(install->wait_exit(kStepTimeout), 0) << install->log();

  auto host = launch(VELMORA_SIGNIN_EXE, "host");
  wait_for_windows(*host);
  ASSERT_TRUE(wait_until(kStartTimeout, [&] {
    return host->log().find("[self-heal] web client reported ready") != std::string::npos;
  })) << host->log();

  // A second launch shows the popover and its sign-in page; the sign-in
  // button takes the focus once the Service says US sign-in is offered.
  auto second = launch(VELMORA_SIGNIN_EXE, "second");
  ASSERT_EQ(second->wait_exit(kStepTimeout), 0) << second->log();
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); }));
  auto start_opened = [&](std::chrono::milliseconds timeout) {
    return wait_until(timeout, [&] {
      return read_text(opened_file()).find("/api/auth/smartsheet/start?") != std::string::npos;
    });
  };
  bool opened = false;
  for (int press = 0; press < 4 && !opened; ++press) {
    run_command({"xdotool", "windowfocus", std::to_string(*popover)});
    run_command({"xdotool", "key", "Return"});
    opened = start_opened(4s);
  }
  // Without keyboard focus, a person clicks: down the card's middle until
  // the click lands on the button (it is full width and 44 px high).
  for (int y = 40; y < 520 && !opened; y += 20) {
    run_command({"xdotool", "mousemove", "--window", std::to_string(*popover), "190", std::to_string(y), "click", "1"});
    opened = start_opened(1500ms);
  }
  ASSERT_TRUE(opened) << "the program never opened the sign-in start; opened: " << read_text(opened_file())
                      << "\nlog:\n" << host->log();
  std::string start_url = last_line_with(read_text(opened_file()), "/api/auth/smartsheet/start?");
  ASSERT_EQ(start_url.rfind(kServiceOrigin + "/api/auth/smartsheet/start?region=us&client=desktop&app_challenge=", 0), 0u)
      << start_url;

  // The browser: the development sign-in page, then a click on a person.
  httplib::Client browser(kServiceOrigin);
  auto page = browser.Get(start_url.substr(kServiceOrigin.size()));
  ASSERT_TRUE(page && page->status == 200) << (page ? page->body : "no answer");
  std::smatch attempt;
  ASSERT_TRUE(std::regex_search(page->body, attempt, std::regex("name=\"attempt\" value=\"([^\"]+)\""))) << page->body;
  ASSERT_NE(page->body.find(kPerson), std::string::npos) << page->body;
  auto signed_in = browser.Post("/api/auth/smartsheet/callback", {{"Origin", kServiceOrigin}, {"Referer", start_url}},
                                "attempt=" + form_encode(attempt[1].str()) + "&email=" + form_encode(kPerson),
                                "application/x-www-form-urlencoded");
  ASSERT_TRUE(signed_in) << "no answer from the sign-in form";
  ASSERT_TRUE(signed_in->status >= 300 && signed_in->status < 400) << signed_in->status << " " << signed_in->body;
  std::string link = signed_in->get_header_value("Location");
  ASSERT_EQ(link.rfind("velmoratime://", 0), 0u) << link;
  std::string code = extract_code(link);

  // What the popover shows while it waits for the browser.
  fs::create_directories(VELMORA_TEST_ARTIFACTS);
  fs::path waiting = fs::path(VELMORA_TEST_ARTIFACTS) / "signin-waiting-popover.png";
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return shoot(*popover, waiting); })) << "the popover shows nothing drawn";

  // ...and hands the link to whatever the desktop says opens "velmoratime:".
  auto hand_back = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/gio", "open", link}, environment(),
                                             home.path() / "gio-open.log");
  EXPECT_EQ(hand_back->wait_exit(kStepTimeout), 0) << hand_back->log();

  ASSERT_TRUE(wait_until(kStartTimeout, [&] { return !secret("refresh_token").empty(); }))
      << "no tokens in the keyring; log:\n" << host->log();
  std::string access = secret("access_token");
  std::string refresh = secret("refresh_token");
  EXPECT_FALSE(access.empty());
  EXPECT_NE(access, refresh);

  // The Service knows this device by its name.
  httplib::Client api(kServiceOrigin);
  auto sessions = api.Get("/api/auth/sessions", {{"Authorization", "Bearer " + access}});
  ASSERT_TRUE(sessions && sessions->status == 200) << (sessions ? sessions->body : "no answer");
  auto listed = json::parse(sessions->body).value("sessions", json::array());
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0].value("kind", ""), "native");
  EXPECT_NE(listed[0].value("deviceName", json()).get<std::string>().find(" · "), std::string::npos) << listed.dump();

  // The popover went on to the Track view, whose calls the Service served.
  EXPECT_TRUE(wait_until(kStartTimeout, [&] {
    return service.log().find("GET /api/favourites 200") != std::string::npos;
  })) << service.log();
  fs::path shot = fs::path(VELMORA_TEST_ARTIFACTS) / "signed-in-popover.png";
  // The view after the card is first a bare "Loading…" line (a few dozen
  // colours), then the Track view with its clock, bars and companion.
  EXPECT_TRUE(wait_until(kStartTimeout, [&] {
    return shoot(*popover, shot) && differs(shot, waiting) && colours(shot) > 300;
  })) << "the popover does not show the Track view; last shot at " << shot;

  // Once the web view has written the session to disk, nothing there (nor in
  // any log) holds a token or the code: only the keyring does.
  EXPECT_TRUE(wait_until(kStartTimeout, [&] { return !files_holding(data_home(), kPerson).empty(); }))
      << "the session never reached the web view's storage";
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"access token", access},
                                    {"refresh token", refresh},
                                    {"sign-in code", code}}) {
    EXPECT_EQ(files_holding(home.path(), value), std::vector<std::string>{}) << name << " found on disk";
  }
}

}  // namespace
}  // namespace velmora_test
