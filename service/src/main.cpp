// velmora-service: the reference Service on SQLite or PostgreSQL.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "api/app.h"
#include "config.h"
#include "demo/seed.h"
#include "server/http_server.h"
#include "storage/store.h"
#include "util/crypto.h"

int main(int argc, char** argv) {
  using namespace velmora;
  std::string error;
  const auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "velmora-service: " << error << "\n" << usage();
    return 2;
  }
  if (options->showHelp) {
    std::cout << usage();
    return 0;
  }
  try {
    initCrypto();
    const std::string defaultPath = defaultDatabasePath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    const std::string dbTarget = options->dbPath.empty() ? defaultPath : options->dbPath;
    const bool postgres = isPostgresTarget(dbTarget);
    // A PostgreSQL server keeps its own files; downloads default to the local data folder.
    const auto dataDir = std::filesystem::path(postgres ? defaultPath : dbTarget).parent_path();
    if (!postgres && !dataDir.empty()) std::filesystem::create_directories(dataDir);

    const unsigned threads = options->threads ? options->threads : std::max(2u, std::thread::hardware_concurrency());
    const auto store = openStore(dbTarget, threads + 1);
    if (options->demo && seedDemoWorkspace(*store, systemNowMillis()))
      std::cerr << "velmora-service: seeded the demo workspace\n";

    api::AppConfig config;
    config.webRoot = options->webRoot;
    config.downloadsDir = options->downloadsDir.empty() ? (dataDir / "downloads").string() : options->downloadsDir;
    config.secureCookies = options->secureCookies;
    config.devSignIn = options->devSignIn;
    config.signInFromAnyAddress = options->signInFromAnyAddress;
    if (options->devSignIn)
      std::cerr << "velmora-service: development sign-in is on: anyone who reaches it may sign in as anyone"
                << (options->signInFromAnyAddress ? ", from any address" : " on this machine")
                << "; never expose this Service to a network\n";
    api::App app(*store, config);

    server::ServerOptions serverOptions;
    serverOptions.host = options->host;
    serverOptions.port = options->port;
    serverOptions.threads = threads;
    serverOptions.bodyLimit = api::App::kMaxBodyBytes;
    serverOptions.logRequests = !options->quiet;
    return server::runServer(
        serverOptions, [&](const http::Request& req) { return app.handle(req); },
        [&](unsigned short port) {
          std::cerr << "velmora-service: listening on http://" << options->host << ':' << port
                    << " (database " << (postgres ? "PostgreSQL" : dbTarget) << ")\n";
        });
  } catch (const std::exception& e) {
    std::cerr << "velmora-service: " << e.what() << '\n';
    return 1;
  }
}
