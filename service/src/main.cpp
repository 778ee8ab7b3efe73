// velmora-service: the reference Service on SQLite.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "api/app.h"
#include "config.h"
#include "demo/seed.h"
#include "sandbox/host.h"
#include "sandbox/kinds.h"
#include "sandbox/plan.h"
#include "security/secret_box.h"
#include "server/http_server.h"
#include "storage/sqlite_store.h"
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
  sandbox::Registry sandboxKinds;
  sandbox::registerSandboxKinds(sandboxKinds);
  const auto sandboxPlan = sandbox::planSandboxes(options->sandboxes, options->demo, sandboxKinds, error);
  if (!sandboxPlan) {
    std::cerr << "velmora-service: " << error << "\n";
    return 2;
  }
  try {
    initCrypto();
    const std::string dbPath = options->dbPath.empty()
                                   ? defaultDatabasePath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))
                                   : options->dbPath;
    const auto dbDir = std::filesystem::path(dbPath).parent_path();
    if (!dbDir.empty()) std::filesystem::create_directories(dbDir);
    const auto keyFile = options->secretKeyFile.empty() ? dbDir / "service.key" : std::filesystem::path(options->secretKeyFile);
    bool keyMade = false;
    auto secrets = std::make_shared<const security::SecretBox>(security::SecretBox::loadOrCreate(keyFile, &keyMade));
    if (keyMade) std::cerr << "velmora-service: made a new secret key in " << keyFile.string() << "\n";

    const unsigned threads = options->threads ? options->threads : std::max(2u, std::thread::hardware_concurrency());
    SqliteStore store(dbPath, threads + 1);
    if (options->demo && seedDemoWorkspace(store, systemNowMillis()))
      std::cerr << "velmora-service: seeded the demo workspace\n";

    api::AppConfig config;
    config.webRoot = options->webRoot;
    config.downloadsDir = options->downloadsDir.empty() ? (dbDir / "downloads").string() : options->downloadsDir;
    config.secureCookies = options->secureCookies;
    config.devSignIn = options->devSignIn;
    config.signInFromAnyAddress = options->signInFromAnyAddress;
    if (options->devSignIn)
      std::cerr << "velmora-service: development sign-in is on: anyone who reaches it may sign in as anyone"
                << (options->signInFromAnyAddress ? ", from any address" : " on this machine")
                << "; never expose this Service to a network\n";
    config.secrets = secrets;
    // The sandboxes listen before the Service does, so that anything reaching
    // the Service can already reach them.
    sandbox::SandboxHost sandboxes(sandboxKinds, *sandboxPlan, options->demo, !options->quiet, std::cerr);
    config.sandboxUrls = sandboxes.urls();
    api::App app(store, config);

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
                    << " (database " << dbPath << ")\n";
        });
  } catch (const std::exception& e) {
    std::cerr << "velmora-service: " << e.what() << '\n';
    return 1;
  }
}
