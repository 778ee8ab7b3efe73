#pragma once
// Command-line options of the Service.
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct ServiceOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8787;
  std::string dbPath;        // resolved default when empty
  std::string webRoot;
  std::string downloadsDir;  // default: "downloads" beside the database
  bool demo = false;
  unsigned threads = 0;  // 0: chosen from the machine
  bool quiet = false;
  bool secureCookies = false;
  bool devSignIn = false;             // the development sign-in page (never on a network)
  bool signInFromAnyAddress = false;  // ... also for other machines
  bool showHelp = false;
};

// Answers the options or an error text.
std::optional<ServiceOptions> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string defaultDatabasePath(const char* xdgDataHome, const char* home);
std::string usage();

}  // namespace velmora
