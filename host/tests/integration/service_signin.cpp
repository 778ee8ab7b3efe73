/*
 * Implements the helpers behind the sign-in tests: starting the reference Service and proving the
 * answers come from this run's own process, reading and counting the program's keyring items
 * through secret-tool, searching stored files for a text, and playing a person who signs in. The
 * sign-in path is open_sign_in, then sign_in_on_page, then hand_back, which sign_in chains before
 * waiting for a refresh token in the keyring. start_service clears the tokens of earlier runs, so
 * any token found later was written during this run. api then calls the Service with whatever
 * access token the keyring holds at that moment.
 */
#include "service_signin.hpp"

#include <cctype>
#include <regex>
#include <sstream>
#include <vector>

namespace velmora_test {

namespace {

// Returns the last matching line without its newline, or "" when no line matches.
std::string last_line_with(const std::string& text, const std::string& needle) {
  std::istringstream lines(text);
  std::string line;
  std::string last;
  while (std::getline(lines, line)) {
    if (line.find(needle) != std::string::npos) last = line;
  }
  return last;
}

// Percent-encodes every byte except letters, digits and "-_.~", taking the high nibble first: "@"
// (0x40) becomes "%40", and a space becomes "%20" rather than "+".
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

// Follows each byte with a zero byte, so "ab" becomes 'a',0,'b',0; this is UTF-16LE only for ASCII
// input.
std::string utf16le(const std::string& ascii) {
  std::string wide;
  for (char c : ascii) {
    wide.push_back(c);
    wide.push_back('\0');
  }
  return wide;
}

}  // namespace

TestService::TestService(const fs::path& dir)
    : database_(dir / "service.db"),
      process_({VELMORA_SERVICE_EXE, "--listen", "127.0.0.1:" + std::to_string(VELMORA_SIGNIN_SERVICE_PORT), "--db",
                database_.string(), "--demo", "--dev-sign-in"},
               {}, dir / "service.log") {
  // The port is fixed, so another Service left on it would answer too: only
  // this process's own "listening" note proves the answers come from it.
  ready_ = wait_until(20s, [&] {
    // The log check comes before any request, so a Service left on the port by an earlier run
    // cannot make this one look ready.
    if (!process_.running()) return false;
    if (process_.log().find("listening on") == std::string::npos) return false;
    httplib::Client client(kServiceOrigin);
    auto reply = client.Get("/api/auth/availability");
    return reply && reply->status == 200;
  });
}

void TestService::expire_access_tokens() {
  // The running Service shares the database; the timeout waits out its writes.
  run_command({"sqlite3", "-cmd", ".timeout 5000", database_.string(), "UPDATE access_tokens SET expires_at = 0;"});
}

std::string keyring_secret(const std::string& account) {
  return run_command({"secret-tool", "lookup", "service", kAppId, "account", account});
}

// Each item secret-tool search finds begins with a line holding its object path in brackets,
// "[/...", so those lines are counted.
std::size_t keyring_items(const std::string& account) {
  std::istringstream found(run_command({"secret-tool", "search", "--all", "service", kAppId, "account", account}));
  std::size_t items = 0;
  for (std::string line; std::getline(found, line);) {
    if (line.rfind("[/", 0) == 0) ++items;
  }
  return items;
}

std::vector<std::string> files_holding(const fs::path& dir, const std::string& text) {
  std::vector<std::string> found;
  std::error_code ignored;
  // A missing or unreadable folder gives no entries and no exception, because errors go into the
  // ignored error_code.
  for (const auto& entry : fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ignored)) {
    if (!entry.is_regular_file(ignored)) continue;
    std::string bytes = read_text(entry.path());
    if (bytes.find(text) != std::string::npos || bytes.find(utf16le(text)) != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

std::string extract_code(const std::string& link) {
  std::size_t at = link.find("code=");
  if (at == std::string::npos) return {};
  std::size_t end = link.find('&', at);
  return link.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

void ServiceSignInTest::start_service() {
  service = std::make_unique<TestService>(service_dir_.path());
  ASSERT_TRUE(service->ready()) << "the Service did not start on port " << VELMORA_SIGNIN_SERVICE_PORT << ":\n"
                                << service->log();
  // The tokens are cleared only after the Service is ready.
  run_command({"secret-tool", "clear", "service", kAppId, "account", "access_token"});
  run_command({"secret-tool", "clear", "service", kAppId, "account", "refresh_token"});
}

void ServiceSignInTest::install_desktop_entry() {
  Process install({"/bin/bash", VELMORA_INSTALL_DESKTOP_ENTRY, VELMORA_SIGNIN_EXE, kAppId}, environment(),
                  home.path() / "install.log");
  ASSERT_EQ(install.wait_exit(kStepTimeout), 0) << install.log();
}

void ServiceSignInTest::launch_program(const std::string& name, std::unique_ptr<Process>& host) {
  host = launch(VELMORA_SIGNIN_EXE, name);
  ASSERT_NO_FATAL_FAILURE(wait_for_windows(*host));
  ASSERT_TRUE(wait_until(kStartTimeout, [&] {
    return host->log().find("[self-heal] web client reported ready") != std::string::npos;
  })) << host->log();
}

void ServiceSignInTest::open_sign_in(Process& host, std::string& start_url) {
  // The second launch must exit 0 and leave the first process's popover mapped.
  auto second = launch(VELMORA_SIGNIN_EXE, "second");
  ASSERT_EQ(second->wait_exit(kStepTimeout), 0) << second->log();
  ASSERT_TRUE(wait_until(kStepTimeout, [&] { return x.is_mapped(*popover); }));
  // The sign-in button takes the focus once the Service says US sign-in is
  // offered.
  auto start_opened = [&](std::chrono::milliseconds timeout) {
    return wait_until(timeout, [&] {
      return read_text(opened_file()).find("/api/auth/smartsheet/start?") != std::string::npos;
    });
  };
  bool opened = false;
  // First it tries up to four Return presses, waiting 4 s after each; then it clicks at x=190 for
  // y=40,60,…,500 (24 clicks, 1.5 s each). A 20 px step is less than the button's 44 px height, so
  // one click lands on it.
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
                      << "\nlog:\n" << host.log();
  // The file may hold several opened URLs; the latest start URL is taken.
  start_url = last_line_with(read_text(opened_file()), "/api/auth/smartsheet/start?");
}

void ServiceSignInTest::sign_in_on_page(const std::string& start_url, const std::string& email, std::string& link) {
  // The URL must begin with the origin so that the rest is a path the same client can request.
  ASSERT_EQ(start_url.rfind(kServiceOrigin, 0), 0u) << start_url;
  httplib::Client browser(kServiceOrigin);
  auto page = browser.Get(start_url.substr(kServiceOrigin.size()));
  ASSERT_TRUE(page && page->status == 200) << (page ? page->body : "no answer");
  std::smatch attempt;
  ASSERT_TRUE(std::regex_search(page->body, attempt, std::regex("name=\"attempt\" value=\"([^\"]+)\""))) << page->body;
  ASSERT_NE(page->body.find(email), std::string::npos) << page->body;
  // The form posts the page's attempt value and the chosen email, with the Origin and Referer a
  // browser would send.
  auto signed_in = browser.Post("/api/auth/smartsheet/callback", {{"Origin", kServiceOrigin}, {"Referer", start_url}},
                                "attempt=" + form_encode(attempt[1].str()) + "&email=" + form_encode(email),
                                "application/x-www-form-urlencoded");
  ASSERT_TRUE(signed_in) << "no answer from the sign-in form";
  // cpp-httplib does not follow redirects by default, so the 3xx answer and its Location header
  // stay visible here.
  ASSERT_TRUE(signed_in->status >= 300 && signed_in->status < 400) << signed_in->status << " " << signed_in->body;
  link = signed_in->get_header_value("Location");
  ASSERT_EQ(link.rfind("velmoratime://", 0), 0u) << link;
}

void ServiceSignInTest::hand_back(const std::string& link) {
  Process gio({"/usr/bin/gio", "open", link}, environment(), home.path() / "gio-open.log");
  EXPECT_EQ(gio.wait_exit(kStepTimeout), 0) << gio.log();
}

void ServiceSignInTest::sign_in(Process& host) {
  std::string start_url;
  ASSERT_NO_FATAL_FAILURE(open_sign_in(host, start_url));
  std::string link;
  ASSERT_NO_FATAL_FAILURE(sign_in_on_page(start_url, kDemoMember, link));
  ASSERT_NO_FATAL_FAILURE(hand_back(link));
  ASSERT_TRUE(wait_until(kStartTimeout, [&] { return !keyring_secret("refresh_token").empty(); }))
      << "no tokens in the keyring; log:\n" << host.log();
}

ApiReply ServiceSignInTest::api(const std::string& method, const std::string& path, const json& body) {
  httplib::Client client(kServiceOrigin);
  // The token is read from the keyring on every call, so a token the program has renewed is picked
  // up.
  httplib::Headers headers{{"Authorization", "Bearer " + keyring_secret("access_token")}};
  std::string text = body.is_null() ? "{}" : body.dump();
  // Any method other than GET or PATCH is sent as POST.
  httplib::Result reply = method == "GET"     ? client.Get("/api" + path, headers)
                          : method == "PATCH" ? client.Patch("/api" + path, headers, text, "application/json")
                                              : client.Post("/api" + path, headers, text, "application/json");
  if (!reply) return {};
  // When the body is not valid JSON, parsing does not throw; it yields a discarded value.
  return {reply->status, json::parse(reply->body, nullptr, false)};
}

}  // namespace velmora_test
