// velmora-service: the reference Service on SQLite or PostgreSQL.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "api/app.h"
#include "config.h"
#include "demo/seed.h"
#include "jobs/kinds.h"
#include "jobs/runner.h"
#include "sandbox/host.h"
#include "sandbox/kinds.h"
#include "sandbox/plan.h"
#include "security/secret_box.h"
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
  sandbox::Registry sandboxKinds;
  sandbox::registerSandboxKinds(sandboxKinds);
  const auto sandboxPlan = sandbox::planSandboxes(options->sandboxes, options->demo, sandboxKinds, error);
  if (!sandboxPlan) {
    std::cerr << "velmora-service: " << error << "\n";
    return 2;
  }
  try {
    initCrypto();
    const std::string defaultPath = defaultDatabasePath(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    const std::string dbTarget = options->dbPath.empty() ? defaultPath : options->dbPath;
    const bool postgres = isPostgresTarget(dbTarget);
    // A PostgreSQL server keeps its own files; downloads default to the local data folder.
    const auto dataDir = std::filesystem::path(postgres ? defaultPath : dbTarget).parent_path();
    if (!postgres && !dataDir.empty()) std::filesystem::create_directories(dataDir);
    // Sealed secrets must open in every process of a team: with a database
    // server there is no single local folder to default the key into.
    if (postgres && options->secretKeyFile.empty())
      throw std::runtime_error("--secret-key-file is required with a PostgreSQL database (the same 0600 file for every process)");
    const auto keyFile = options->secretKeyFile.empty() ? dataDir / "service.key" : std::filesystem::path(options->secretKeyFile);
    bool keyMade = false;
    auto secrets = std::make_shared<const security::SecretBox>(security::SecretBox::loadOrCreate(keyFile, &keyMade));
    if (keyMade) std::cerr << "velmora-service: made a new secret key in " << keyFile.string() << "\n";

    const unsigned threads = options->threads ? options->threads : std::max(2u, std::thread::hardware_concurrency());
    // A connection more for the job runner and each of its workers, so
    // running jobs does not leave requests short of connections.
    const unsigned jobThreads = options->jobs ? options->jobWorkers + 1 : 0;
    const auto store = openStore(dbTarget, threads + 1 + jobThreads);
    if (options->demo && seedDemoWorkspace(*store, systemNowMillis()))
      std::cerr << "velmora-service: seeded the demo workspace\n";

    api::AppConfig config;
    config.webRoot = options->webRoot;
    if (!options->webOrigin.empty()) config.webOrigin->set(options->webOrigin);
    config.downloadsDir = options->downloadsDir.empty() ? (dataDir / "downloads").string() : options->downloadsDir;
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
    api::App app(*store, config);
    jobs::Registry jobKinds;
    jobs::registerJobKinds(jobKinds, config);
    // Stopped (its handlers finished, its threads joined) when main returns
    // from serving, before the store closes.
    std::optional<jobs::Runner> jobRunner;
    if (options->jobs) {
      jobs::RunnerOptions jobOptions;
      jobOptions.workers = options->jobWorkers;
      jobOptions.lease = static_cast<Millis>(options->jobLeaseSeconds) * 1000;
      jobOptions.log = &std::cerr;
      jobRunner.emplace(*store, jobKinds, config.clock, std::move(jobOptions));
      jobRunner->start();
    }

    server::ServerOptions serverOptions;
    serverOptions.host = options->host;
    serverOptions.port = options->port;
    serverOptions.threads = threads;
    serverOptions.bodyLimit = api::App::kMaxBodyBytes;
    serverOptions.logRequests = !options->quiet;
    return server::runServer(
        serverOptions, [&](const http::Request& req) { return app.handle(req); },
        [&](unsigned short port) {
          if (options->webOrigin.empty()) {
            config.webOrigin->set(listenOrigin(options->host, port));
            // Customer links are built on this origin: an address that
            // listens everywhere names no machine a customer can reach.
            if (options->host == "0.0.0.0" || options->host == "::")
              std::cerr << "velmora-service: warning: no --web-origin given while listening on " << options->host
                        << ": customer authorisation links will read " << listenOrigin(options->host, port)
                        << ", which no customer can open; pass --web-origin with the address they use\n";
          }
          std::cerr << "velmora-service: listening on http://" << options->host << ':' << port
                    << " (database " << (postgres ? "PostgreSQL" : dbTarget) << ")\n";
        });
  } catch (const std::exception& e) {
    std::cerr << "velmora-service: " << e.what() << '\n';
    return 1;
  }
}
