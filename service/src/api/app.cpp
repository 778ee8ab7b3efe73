/*
 * Turns each HTTP request into a response. Paths under /api go through handleApi and everything
 * else is served as static files; every response gets the nosniff header. The constructor fills
 * the route table from each area's add…Routes function, then checks each feature-switch row
 * against the known features and the registered routes, throwing at startup on any mismatch.
 * handleApi answers CORS preflights, enforces the body limit and matches the route. For Signed
 * routes it authenticates the bearer token through the caller cache, falling back to the store,
 * then applies the route's feature switch. It maps thrown errors to JSON error replies.
 */
#include "api/app.h"

#include <exception>
#include <iostream>
#include <stdexcept>

#include "domain/features.h"
#include "http/loggable_path.h"
#include "http/static_files.h"
#include "util/crypto.h"

namespace velmora::api {

http::Response jsonReply(int status, const nlohmann::json& body) {
  http::Response r;
  r.status = status;
  r.set("Content-Type", "application/json; charset=utf-8");
  // Compact output with non-ASCII kept as UTF-8; the replace handler substitutes invalid UTF-8 in
  // strings instead of throwing, so a bad byte in stored text cannot turn a reply into a 500.
  r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

// The body must already be serialised JSON; it is sent unchanged and never parsed or checked.
http::Response jsonTextReply(int status, std::string body) {
  http::Response r;
  r.status = status;
  r.set("Content-Type", "application/json; charset=utf-8");
  r.body = std::move(body);
  return r;
}

http::Response noContent() {
  http::Response r;
  r.status = 204;
  return r;
}

// 303 makes the browser follow with a GET, as after the sign-in form's POST; no-store keeps the
// redirect out of caches.
http::Response redirect(const std::string& location) {
  http::Response r;
  r.status = 303;
  r.set("Location", location);
  r.set("Cache-Control", "no-store");
  return r;
}

http::Response errorReply(int status, const std::string& code, const std::string& message, const std::string& path) {
  // `error` carries the readable text too: some callers show only that field.
  nlohmann::json body = {{"error", message}, {"message", message}, {"code", code}};
  // Without a path the reply has no "path" key at all.
  if (!path.empty()) body["path"] = path;
  return jsonReply(status, body);
}

// Opens its own read unit of work; inside an existing transaction use the Tx overload instead.
void requireFeature(Ctx& ctx, const std::string& feature) {
  ctx.store.read([&](Tx& tx) { requireFeature(tx, ctx.me(), feature); });
}

bool featureInEffect(Tx& tx, const std::string& orgId, const std::string& feature) {
  const auto states = resolveFeatures(tx.orgs().featureSwitches(orgId));
  const auto it = states.find(feature);
  // A feature missing from the resolved states counts as switched off.
  return it != states.end() && it->second.enabled;
}

void requireFeature(Tx& tx, const Caller& caller, const std::string& feature) {
  if (featureInEffect(tx, caller.org.id, feature)) return;
  // Falls back to the raw key when the catalogue has no entry for it.
  std::string label = feature;
  for (const auto& d : featureCatalogue())
    if (d.key == feature) label = d.label;
  throw forbidden(label + " is switched off for this organisation", "FEATURE_DISABLED");
}

App::App(Store& store, AppConfig config) : store_(store), config_(std::move(config)) {
  addAuthRoutes(routes_);
  addOrgRoutes(routes_);
  addCatalogRoutes(routes_);
  addTimeEntryRoutes(routes_);
  addTrackRoutes(routes_);
  addFavouriteRoutes(routes_);
  addTargetRoutes(routes_);
  addApprovalRoutes(routes_);
  addBudgetRoutes(routes_);
  addProjectRoutes(routes_);
  addAllocationRoutes(routes_);
  addClientRoutes(routes_);
  addCommercialScopeRoutes(routes_);
  addInvoicePlanRoutes(routes_);
  addPhaseRoutes(routes_);
  addDashboardRoutes(routes_);
  addMemberRoutes(routes_);
  addOnboardingRoutes(routes_);
  addPlatformRoutes(routes_);
  addActivityRoutes(routes_);
  addTemplateRoutes(routes_);
  addAuthorisationRoutes(routes_);
  // A misspelt row would leave its route open whatever the switch says.
  for (const auto& r : featureRoutes()) {
    if (!isKnownFeature(r.feature))
      throw std::logic_error(std::string("unknown feature for a route: ") + r.feature);
    if (!routes_.has(r.method, r.pattern))
      throw std::logic_error(std::string("feature switch names no route: ") + r.method + " " + r.pattern);
  }
}

bool App::originAllowed(const http::Request& req) const {
  const std::string origin = req.header("origin");
  // An empty Origin never matches, so requests without one get no CORS headers even if appOrigin
  // is configured empty.
  return !origin.empty() && origin == config_.appOrigin;
}

void App::applyCors(const http::Request& req, http::Response& res) const {
  if (!originAllowed(req)) return;
  res.set("Access-Control-Allow-Origin", config_.appOrigin);
  res.set("Access-Control-Allow-Credentials", "true");
  // The CORS headers depend on the request's Origin, so caches must not reuse this reply for
  // another origin.
  res.set("Vary", "Origin");
}

http::Response App::handle(const http::Request& req) {
  http::Response res;
  // Only "/api" itself or paths starting "/api/" count; "/apix" is served as a static file.
  const bool api = req.path == "/api" || req.path.rfind("/api/", 0) == 0;
  if (api) {
    res = handleApi(req);
    // Added after handleApi, so error replies carry the CORS headers too and the browser can read
    // them.
    applyCors(req, res);
  } else {
    res = serveStatic(req, config_.webRoot, config_.downloadsDir);
  }
  res.set("X-Content-Type-Options", "nosniff");
  return res;
}

http::Response App::handleApi(const http::Request& req) {
  if (req.method == "OPTIONS") {
    // Preflights are answered before routing, so any /api path gets one, even an unknown endpoint.
    if (!originAllowed(req)) return errorReply(403, "CORS_ORIGIN_REFUSED", "Origin not allowed");
    http::Response r = noContent();
    r.set("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    r.set("Access-Control-Allow-Headers", "Authorization, Content-Type, Idempotency-Key");
    r.set("Access-Control-Max-Age", "600");
    return r;
  }
  // Checked before routing: a body over 1 MiB (1 << 20 bytes) gets 413 even on an unknown
  // endpoint.
  if (req.body.size() > kMaxBodyBytes)
    return errorReply(413, "PAYLOAD_TOO_LARGE", "Request body is too large");

  // "/api" becomes "" and is matched as "/"; "/api/approvals" becomes "/approvals".
  const std::string path = req.path.substr(4);  // strip "/api"
  const auto match = routes_.router().match(req.method, path.empty() ? "/" : path);
  if (!match.handler) {
    if (match.pathKnown) return errorReply(405, "METHOD_NOT_ALLOWED", "Method not allowed");
    return errorReply(404, "NOT_FOUND", "No such endpoint");
  }

  // The caller starts empty, and now is read once so the whole request sees a single instant.
  Ctx ctx{req, match.params, std::nullopt, config_.clock(), store_, config_, callers_};
  try {
    if (match.handler->access == Access::Signed) {
      const std::string auth = req.header("authorization");
      const std::string prefix = "Bearer ";
      // The header must be longer than "Bearer ", which refuses an empty token; the scheme match
      // is case-sensitive.
      if (auth.size() <= prefix.size() || auth.compare(0, prefix.size(), prefix) != 0)
        throw unauthorized();
      // Tokens are looked up and cached only by their SHA-256 hex digest.
      const std::string hash = sha256Hex(auth.substr(prefix.size()));
      ctx.caller = callers_.find(hash, ctx.now);
      if (!ctx.caller) {
        // On a cache miss a read unit of work asks the sessions store; only a caller found there
        // is remembered.
        store_.read([&](Tx& tx) { ctx.caller = tx.sessions().callerForAccessToken(hash, ctx.now); });
        if (!ctx.caller) throw unauthorized("Access token is invalid or expired", "TOKEN_INVALID");
        callers_.remember(hash, *ctx.caller, ctx.now);
      }
      // Feature switches are checked only on Signed routes, because the check needs the caller's
      // organisation.
      if (match.handler->feature) requireFeature(ctx, *match.handler->feature);
    }
    return match.handler->handler(ctx);
  } catch (const ApiError& e) {
    // The error's own status, code, message and optional path go straight into the reply.
    return errorReply(e.status(), e.code(), e.what(), e.path());
  } catch (const sql::SqlError& e) {
    switch (e.kind()) {
      case sql::ErrorKind::Busy:
      case sql::ErrorKind::Serialization: {  // still losing after the driver's retries
        http::Response r = errorReply(503, "DATABASE_BUSY", "The database is busy; try again in a moment.");
        // Tells the client to wait two seconds before retrying.
        r.set("Retry-After", "2");
        return r;
      }
      case sql::ErrorKind::Constraint:
        // A rule the handler did not check first (usually a concurrent
        // change): the request can be reconsidered, so it is not an internal error.
        std::cerr << "conflict: " << req.method << ' ' << http::loggablePath(req.path) << ": " << e.what() << '\n';
        return errorReply(409, "CONFLICT", "This change conflicts with other saved data. Reload and try again.");
      case sql::ErrorKind::Other:
        // Falls through to the generic 500 below.
        break;
    }
    std::cerr << "error: " << req.method << ' ' << http::loggablePath(req.path) << ": " << e.what() << '\n';
    return errorReply(500, "INTERNAL", "Internal error");
  } catch (const std::exception& e) {
    // The exception text goes only to the log; the client sees a generic message.
    std::cerr << "error: " << req.method << ' ' << http::loggablePath(req.path) << ": " << e.what() << '\n';
    return errorReply(500, "INTERNAL", "Internal error");
  }
}

}  // namespace velmora::api
