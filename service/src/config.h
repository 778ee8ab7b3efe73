#pragma once
// Command-line options of the Service.
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// `--sandbox NAME=HOST:PORT`: an outside system's stand-in to start.
struct SandboxAddress {
  std::string name;
  std::string host;
  unsigned short port = 0;  // 0: a free port

  bool operator==(const SandboxAddress&) const = default;
};

struct ServiceOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8787;
  std::string dbPath;        // resolved default when empty
  std::string webRoot;
  std::string webOrigin;  // empty: http:// and the listen address
  std::string downloadsDir;  // default: "downloads" beside the database
  bool demo = false;
  unsigned threads = 0;  // 0: chosen from the machine
  bool quiet = false;
  bool secureCookies = false;
  bool devSignIn = false;             // the development sign-in page (never on a network)
  bool signInFromAnyAddress = false;  // ... also for other machines
  std::string secretKeyFile;  // default: service.key beside the database
  std::vector<SandboxAddress> sandboxes;
  bool jobs = true;             // run background jobs in this process
  unsigned jobWorkers = 2;      // handlers running at once
  unsigned jobLeaseSeconds = 60;  // a claimed job is this process's for so long, renewed while it runs
  bool showHelp = false;
};

// Answers the options or an error text.
std::optional<ServiceOptions> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string defaultDatabasePath(const char* xdgDataHome, const char* home);
std::string usage();
// Sandboxes answer test controls without authentication, so they listen only
// on this machine: 127.0.0.0/8 or ::1.
bool isLoopbackAddress(const std::string& host);
// "http://HOST:PORT" for a listen address (an IPv6 host in brackets).
std::string listenOrigin(const std::string& host, unsigned short port);
// http:// or https:// with a host and optional port, and no path.
bool isWebOrigin(const std::string& text);

}  // namespace velmora
