#pragma once
// Runs the planned sandboxes, each on its own port with its own state, on a
// small thread pool beside the Service's own server.
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "config.h"
#include "sandbox/sandbox.h"
#include "server/http_server.h"

namespace velmora::sandbox {

class SandboxHost {
 public:
  // Opens every port, makes each sandbox and starts serving, then writes
  // "sandbox NAME listening on http://HOST:PORT" to `log` for each. Throws
  // when a port cannot be opened or a kind is unknown.
  SandboxHost(const Registry& kinds, const std::vector<SandboxAddress>& plan, bool demo, bool logRequests,
              std::ostream& log);
  ~SandboxHost();  // stops serving before the sandboxes go
  SandboxHost(const SandboxHost&) = delete;
  SandboxHost& operator=(const SandboxHost&) = delete;

  // Name to base URL, for the Service's clients of the outside systems.
  const std::map<std::string, std::string>& urls() const { return urls_; }

 private:
  struct Running {
    std::string name;
    std::unique_ptr<Sandbox> sandbox;
  };
  std::vector<std::unique_ptr<Running>> running_;
  std::map<std::string, std::string> urls_;
  std::unique_ptr<server::HttpServer> server_;  // declared last: stopped first
};

}  // namespace velmora::sandbox
