#pragma once

// Signing the real program in against the reference Service, the way a
// person does: the program is velmora-time-signin (the shipped program and
// web client, pointed at a Service the test starts), the test plays the
// system browser (the session's default http handler records the URL the
// program opens), signs in on the Service's development page and hands the
// "velmoratime:" link back through the desktop entry.

#include "host_fixtures.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velmora_test {

inline const std::string kServiceOrigin = "http://127.0.0.1:" + std::to_string(VELMORA_SIGNIN_SERVICE_PORT);
inline constexpr const char* kDemoMember = "member@demo.velmora.test";

// The reference Service on a fresh database with the demo workspace.
class TestService {
 public:
  explicit TestService(const fs::path& dir);
  bool ready() const { return ready_; }
  std::string log() const { return process_.log(); }
  // Ends every access token now, as the night does, keeping the sessions and
  // their refresh tokens.
  void expire_access_tokens();

 private:
  fs::path database_;
  Process process_;
  bool ready_ = false;
};

// A token the program keeps in the session's keyring ("" when none).
std::string keyring_secret(const std::string& account);

// Files under `dir` whose bytes hold `text` as UTF-8 or as UTF-16 (WebKit's
// local storage keeps UTF-16).
std::vector<std::string> files_holding(const fs::path& dir, const std::string& text);

// How many keyring items the program keeps under `account` (two would leave
// it to chance which token a read gets).
std::size_t keyring_items(const std::string& account);

// The raw code of a "velmoratime:" link, as the Service wrote it.
std::string extract_code(const std::string& link);

// An answer of the Service's HTTP API: status 0 when nothing answered.
struct ApiReply {
  int status = 0;
  json body;
};

class ServiceSignInTest : public HostTest {
 protected:
  // Starts the Service and clears the tokens of earlier runs.
  void start_service();
  // The desktop entry the program ships, installed for this session's user.
  void install_desktop_entry();
  // Launches the program; waits for both windows and the client's ready note.
  void launch_program(const std::string& name, std::unique_ptr<Process>& host);
  // A second launch shows the popover's sign-in page; presses its sign-in
  // button until the program opens the Service's start page in the browser.
  void open_sign_in(Process& host, std::string& start_url);
  // The browser: the development sign-in page, then a click on `email`;
  // gives the "velmoratime:" link the Service sends the browser to.
  void sign_in_on_page(const std::string& start_url, const std::string& email, std::string& link);
  // Hands the link to whatever the desktop says opens "velmoratime:".
  void hand_back(const std::string& link);
  // All of the above as the demo member, until the tokens are in the keyring.
  void sign_in(Process& host);

  // Calls the Service's API as the signed-in person (the keyring's token).
  ApiReply api(const std::string& method, const std::string& path, const json& body = nullptr);

  std::unique_ptr<TestService> service;

 private:
  TempDir service_dir_;  // outside the home: its database knows the person
};

}  // namespace velmora_test
