#pragma once
// Outside systems (Smartsheet, Xero, Harvest) have stand-ins inside this
// binary so every flow runs end to end without the internet. Each kind of
// sandbox speaks the part of its system's HTTP API we use, over real HTTP on
// its own loopback port, with state of its own. Paths under /_sandbox/ are
// test controls that every sandbox answers the same way.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "http/message.h"

namespace velmora::sandbox {

inline constexpr const char* kControlPrefix = "/_sandbox/";

class Sandbox {
 public:
  virtual ~Sandbox() = default;
  // The system's own API: every path outside /_sandbox/. Called from several
  // threads at once, so a sandbox guards its own state.
  virtual http::Response handle(const http::Request& req) = 0;
  // POST /_sandbox/reset: back to the state it started in (demo accounts included).
  virtual void reset() = 0;
  // Test controls of this kind alone, such as /_sandbox/expire-tokens; the
  // path given is the whole request path. Unknown ones answer 404.
  virtual http::Response control(const http::Request& req);
};

// What a kind's factory is given once its port is open.
struct SandboxSetup {
  std::string name;
  std::string baseUrl;  // "http://127.0.0.1:PORT", for links the sandbox hands out
  bool demo = false;    // seed connected demo accounts
};

using Factory = std::function<std::unique_ptr<Sandbox>(const SandboxSetup&)>;

// The kinds a binary can start, by name.
class Registry {
 public:
  // Throws std::logic_error on a name registered twice.
  void add(const std::string& name, Factory factory);
  const Factory* find(const std::string& name) const;
  std::vector<std::string> names() const;  // sorted

 private:
  std::map<std::string, Factory> factories_;
};

// Answers one request to a sandbox: the shared controls (GET
// /_sandbox/health, POST /_sandbox/reset), the kind's own controls, or its API.
http::Response dispatch(const std::string& name, Sandbox& sandbox, const http::Request& req);

// "http://HOST:PORT", an IPv6 host in brackets.
std::string baseUrl(const std::string& host, unsigned short port);

}  // namespace velmora::sandbox
