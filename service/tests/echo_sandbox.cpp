/*
 * Builds a sandbox kind used only by tests, which answers each request with a JSON echo of its
 * setup (name, base URL, demo flag), the request's method, path and body, and the number of
 * requests it has handled so far. The counter is guarded by a mutex, reset by reset(), and
 * readable through one control path without counting that read; every other control path goes to
 * the base class. Instances come only from makeEchoSandbox, which copies the setup into the new
 * object.
 */
#include "echo_sandbox.h"

#include <mutex>
#include <nlohmann/json.hpp>

namespace velmora::testing {

namespace {

class EchoSandbox : public sandbox::Sandbox {
 public:
  explicit EchoSandbox(sandbox::SandboxSetup setup) : setup_(std::move(setup)) {}

  http::Response handle(const http::Request& req) override {
    std::lock_guard lock(mutex_);
    // The count includes the request being answered, so the first reply after a reset reports 1.
    ++requests_;
    return reply({{"sandbox", setup_.name},
                  {"base_url", setup_.baseUrl},
                  {"demo", setup_.demo},
                  {"method", req.method},
                  {"path", req.path},
                  {"body", req.body},
                  {"requests", requests_}});
  }

  void reset() override {
    std::lock_guard lock(mutex_);
    requests_ = 0;
  }

  http::Response control(const http::Request& req) override {
    // Only this path is handled here; the lock is taken after the check, so forwarded control
    // calls never hold this sandbox's mutex.
    if (req.path != "/_sandbox/requests") return Sandbox::control(req);
    std::lock_guard lock(mutex_);
    return reply({{"requests", requests_}});
  }

 private:
  static http::Response reply(const nlohmann::json& body) {
    http::Response r;
    r.set("Content-Type", "application/json");
    r.body = body.dump();
    return r;
  }

  const sandbox::SandboxSetup setup_;
  std::mutex mutex_;
  int requests_ = 0;
};

}  // namespace

std::unique_ptr<sandbox::Sandbox> makeEchoSandbox(const sandbox::SandboxSetup& setup) {
  return std::make_unique<EchoSandbox>(setup);
}

}  // namespace velmora::testing
