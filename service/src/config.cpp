/*
 * Parses and checks the Service's command-line options and supplies helpers for defaults and
 * address checks. parseOptions walks the arguments once; each option takes its value through a
 * shared lambda that advances the index, and the first problem sets the caller's error text and
 * answers nothing. Host-and-port parsing, bounded numbers and sandbox names are shared helpers,
 * and rules that span options are checked after the loop. A repeated option overwrites the earlier
 * one, except --sandbox, which accumulates and refuses a name given twice.
 */
#include "config.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace velmora {

std::string usage() {
  return "Usage: velmora-service [options]\n"
         "  --listen HOST:PORT   address to serve on (default 127.0.0.1:8787)\n"
         "  --db PATH|URL        SQLite database file (default $XDG_DATA_HOME/velmora-time/service.db),\n"
         "                       or PostgreSQL: postgresql://USER@HOST:PORT/DB or a libpq key=value string\n"
         "  --web-root DIR       serve the built web client from DIR\n"
         "  --web-origin URL     origin of the web client in links sent to customers\n"
         "                       (default: http:// and the listen address)\n"
         "  --downloads DIR      serve /downloads/ from DIR (default: downloads beside the database)\n"
         "  --demo               seed a demo workspace into an empty database and start\n"
         "                       every sandbox not given with --sandbox, with demo accounts\n"
         "  --threads N          worker threads (default: number of processors, at least 2)\n"
         "  --secure-cookies     mark the session cookie Secure (behind an https proxy)\n"
         "  --dev-sign-in        offer the development sign-in page, where anyone may sign in\n"
         "                       as any person without a password (this machine only)\n"
         "  --allow-remote-sign-in  with --dev-sign-in: let other machines use it too\n"
         "  --secret-key-file PATH  key sealing stored secrets, made on first start\n"
         "                       (default: service.key beside the database)\n"
         "  --sandbox NAME=HOST:PORT  start the sandbox standing in for outside system NAME\n"
         "                       on a loopback address (port 0: a free one); repeatable\n"
         "  --jobs on|off        run background jobs in this process (default on)\n"
         "  --job-workers N      background jobs run at once, 1 to 8 (default 2)\n"
         "  --job-lease SECONDS  how long a process holds a job it claimed before another may\n"
         "                       take it over, renewed while the job runs (default 60)\n"
         "  --quiet              do not log each request\n";
}

std::string defaultDatabasePath(const char* xdgDataHome, const char* home) {
  std::string base;
  // A relative or empty XDG_DATA_HOME is ignored and HOME's .local/share used instead, or
  // ./.local/share when HOME is unset or empty; for example HOME=/home/a gives
  // /home/a/.local/share/velmora-time/service.db.
  if (xdgDataHome && *xdgDataHome == '/') base = xdgDataHome;
  else base = std::string(home && *home ? home : ".") + "/.local/share";
  return base + "/velmora-time/service.db";
}

bool isLoopbackAddress(const std::string& host) {
  unsigned char bytes[16];
  // inet_pton answers 1 only for a literal address, so names such as localhost are refused rather
  // than resolved; any 127.x.x.x passes.
  if (inet_pton(AF_INET, host.c_str(), bytes) == 1) return bytes[0] == 127;
  if (inet_pton(AF_INET6, host.c_str(), bytes) == 1)
    return std::all_of(bytes, bytes + 15, [](unsigned char b) { return b == 0; }) && bytes[15] == 1;
  return false;
}

std::string listenOrigin(const std::string& host, unsigned short port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool isWebOrigin(const std::string& text) {
  std::string rest;
  if (text.rfind("https://", 0) == 0) rest = text.substr(8);
  else if (text.rfind("http://", 0) == 0) rest = text.substr(7);
  else return false;
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  // Only a host and port: the links add their own path.
  return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == ':' || c == '[' || c == ']';
  });
}

namespace {

// "HOST:PORT", the host of an IPv6 address in brackets.
bool parseHostPort(const std::string& text, std::string& host, unsigned short& port) {
  // The last colon splits off the port, so an unbracketed ::1:80 still yields host ::1 and port
  // 80; a text starting with a colon has no host and is refused.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  unsigned number = 0;
  const auto portText = text.substr(colon + 1);
  const auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), number);
  // from_chars must consume the whole port text, so an empty port or 80x fails; 0 is accepted and
  // means a free port.
  if (portText.empty() || ec != std::errc() || p != portText.data() + portText.size() || number > 65535) return false;
  host = text.substr(0, colon);
  // Brackets come off only when both are present around something; [::1] becomes ::1, while []
  // stays as it is.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  port = static_cast<unsigned short>(number);
  return true;
}

// A whole number from low to high, or nothing.
std::optional<unsigned> boundedNumber(const std::string& text, unsigned low, unsigned high) {
  unsigned n = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Refuses empty text, trailing characters, any sign and values outside low to high; a number too
  // large for unsigned makes from_chars report an error rather than wrap.
  if (text.empty() || ec != std::errc() || p != text.data() + text.size() || n < low || n > high) return std::nullopt;
  return n;
}

bool isSandboxName(const std::string& name) {
  return !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

}  // namespace

std::optional<ServiceOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
  ServiceOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as this option's value and moves i past it, so the loop never reads
    // a value as an option; at the end of the list it sets error and answers nothing.
    const auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (a == "--listen") {
      auto v = value();
      if (!v) return std::nullopt;
      if (!parseHostPort(*v, o.host, o.port)) {
        error = "--listen expects HOST:PORT";
        return std::nullopt;
      }
    } else if (a == "--db") {
      auto v = value();
      if (!v) return std::nullopt;
      o.dbPath = *v;
    } else if (a == "--web-root") {
      auto v = value();
      if (!v) return std::nullopt;
      o.webRoot = *v;
    } else if (a == "--web-origin") {
      auto v = value();
      if (!v) return std::nullopt;
      if (!isWebOrigin(*v)) {
        error = "--web-origin expects http://HOST[:PORT] or https://HOST[:PORT]";
        return std::nullopt;
      }
      o.webOrigin = *v;
      while (o.webOrigin.back() == '/') o.webOrigin.pop_back();
    } else if (a == "--downloads") {
      auto v = value();
      if (!v) return std::nullopt;
      o.downloadsDir = *v;
    } else if (a == "--threads") {
      auto v = value();
      if (!v) return std::nullopt;
      unsigned n = 0;
      const auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
      // Zero is refused here, so the default 0, chosen from the machine, is reached only by
      // leaving --threads out.
      if (ec != std::errc() || p != v->data() + v->size() || n == 0 || n > 256) {
        error = "--threads expects a number from 1 to 256";
        return std::nullopt;
      }
      o.threads = n;
    } else if (a == "--secret-key-file") {
      auto v = value();
      if (!v) return std::nullopt;
      if (v->empty()) {
        error = "--secret-key-file needs a path";
        return std::nullopt;
      }
      o.secretKeyFile = *v;
    } else if (a == "--sandbox") {
      auto v = value();
      if (!v) return std::nullopt;
      const auto eq = v->find('=');
      SandboxAddress s;
      // The split is at the first '=', so a name cannot contain one; the part after it goes
      // through the same parser as --listen, port 0 included.
      if (eq == std::string::npos || !parseHostPort(v->substr(eq + 1), s.host, s.port)) {
        error = "--sandbox expects NAME=HOST:PORT, such as xero=127.0.0.1:0";
        return std::nullopt;
      }
      s.name = v->substr(0, eq);
      if (!isSandboxName(s.name)) {
        error = "--sandbox: \"" + s.name + "\" is not a sandbox name (lower-case letters, digits and '-')";
        return std::nullopt;
      }
      // Tested after parsing, so a bracketed [::1] has already lost its brackets and passes.
      if (!isLoopbackAddress(s.host)) {
        error = "--sandbox " + s.name + ": " + s.host +
                " is not a loopback address; sandboxes answer test controls to anyone, so they listen only on "
                "127.0.0.1 (or another 127.x.x.x) or ::1";
        return std::nullopt;
      }
      // Names alone are compared, so one sandbox given twice with different ports is still
      // refused.
      if (std::any_of(o.sandboxes.begin(), o.sandboxes.end(), [&](const SandboxAddress& other) { return other.name == s.name; })) {
        error = "--sandbox " + s.name + " is given twice";
        return std::nullopt;
      }
      o.sandboxes.push_back(std::move(s));
    } else if (a == "--jobs") {
      auto v = value();
      if (!v) return std::nullopt;
      if (*v != "on" && *v != "off") {
        error = "--jobs expects on or off";
        return std::nullopt;
      }
      o.jobs = *v == "on";
    } else if (a == "--job-workers" || a == "--job-lease") {
      auto v = value();
      if (!v) return std::nullopt;
      const bool workers = a == "--job-workers";
      // The two options share parsing and differ only in range: workers 1 to 8, lease 1 to 86400
      // seconds (one day).
      const auto n = workers ? boundedNumber(*v, 1, 8) : boundedNumber(*v, 1, 86400);
      if (!n) {
        error = a + (workers ? " expects a number from 1 to 8" : " expects seconds from 1 to 86400");
        return std::nullopt;
      }
      (workers ? o.jobWorkers : o.jobLeaseSeconds) = *n;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--secure-cookies") {
      o.secureCookies = true;
    } else if (a == "--dev-sign-in") {
      o.devSignIn = true;
    } else if (a == "--allow-remote-sign-in") {
      o.signInFromAnyAddress = true;
    } else if (a == "--help" || a == "-h") {
      o.showHelp = true;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  // Opening up a sign-in that is not on would silently do nothing.
  if (o.signInFromAnyAddress && !o.devSignIn) {
    error = "--allow-remote-sign-in needs --dev-sign-in";
    return std::nullopt;
  }
  return o;
}

}  // namespace velmora
