#include "config.h"

#include <charconv>

namespace velmora {

std::string usage() {
  return "Usage: velmora-service [options]\n"
         "  --listen HOST:PORT   address to serve on (default 127.0.0.1:8787)\n"
         "  --db PATH|URL        SQLite database file (default $XDG_DATA_HOME/velmora-time/service.db),\n"
         "                       or PostgreSQL: postgresql://USER@HOST:PORT/DB or a libpq key=value string\n"
         "  --web-root DIR       serve the built web client from DIR\n"
         "  --downloads DIR      serve /downloads/ from DIR (default: downloads beside the database)\n"
         "  --demo               seed a demo workspace into an empty database\n"
         "  --threads N          worker threads (default: number of processors, at least 2)\n"
         "  --secure-cookies     mark the session cookie Secure (behind an https proxy)\n"
         "  --dev-sign-in        offer the development sign-in page, where anyone may sign in\n"
         "                       as any person without a password (this machine only)\n"
         "  --allow-remote-sign-in  with --dev-sign-in: let other machines use it too\n"
         "  --quiet              do not log each request\n";
}

std::string defaultDatabasePath(const char* xdgDataHome, const char* home) {
  std::string base;
  if (xdgDataHome && *xdgDataHome == '/') base = xdgDataHome;
  else base = std::string(home && *home ? home : ".") + "/.local/share";
  return base + "/velmora-time/service.db";
}

std::optional<ServiceOptions> parseOptions(const std::vector<std::string>& args, std::string& error) {
  ServiceOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
      const auto colon = v->rfind(':');
      if (colon == std::string::npos || colon == 0) {
        error = "--listen expects HOST:PORT";
        return std::nullopt;
      }
      unsigned port = 0;
      const auto portText = v->substr(colon + 1);
      const auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
      if (ec != std::errc() || p != portText.data() + portText.size() || port > 65535) {
        error = "--listen has an invalid port";
        return std::nullopt;
      }
      o.host = v->substr(0, colon);
      if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') o.host = o.host.substr(1, o.host.size() - 2);
      o.port = static_cast<unsigned short>(port);
    } else if (a == "--db") {
      auto v = value();
      if (!v) return std::nullopt;
      o.dbPath = *v;
    } else if (a == "--web-root") {
      auto v = value();
      if (!v) return std::nullopt;
      o.webRoot = *v;
    } else if (a == "--downloads") {
      auto v = value();
      if (!v) return std::nullopt;
      o.downloadsDir = *v;
    } else if (a == "--threads") {
      auto v = value();
      if (!v) return std::nullopt;
      unsigned n = 0;
      const auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
      if (ec != std::errc() || p != v->data() + v->size() || n == 0 || n > 256) {
        error = "--threads expects a number from 1 to 256";
        return std::nullopt;
      }
      o.threads = n;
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
