#pragma once
// What a handler gets: the request, its path parameters, the caller (for
// authenticated routes), the clock and the store.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "api/body.h"
#include "api/caller_cache.h"
#include "api/error.h"
#include "api/feature_routes.h"
#include "api/web_origin.h"
#include "domain/records.h"
#include "http/message.h"
#include "http/router.h"
#include "security/secret_box.h"
#include "storage/store.h"
#include "util/dates.h"

namespace velmora::api {

struct AppConfig {
  std::string webRoot;       // empty: no static files
  std::string downloadsDir;  // empty: no downloads
  // Seals what we must give back to outside systems (their tokens, webhook
  // secrets) before it is stored; never null in a running Service.
  std::shared_ptr<const security::SecretBox> secrets;
  // Outside system name ("xero", ...) to the base URL of its sandbox, when
  // one was started: the clients of those systems talk to it instead.
  std::map<std::string, std::string> sandboxUrls;
  // The origin of customers' decision links (shared with main, which sets it).
  std::shared_ptr<WebOrigin> webOrigin = std::make_shared<WebOrigin>();
  std::function<Millis()> clock = systemNowMillis;
  Millis accessTokenTtl = 15 * 60 * 1000;
  Millis refreshTokenTtl = 30LL * 24 * 3600 * 1000;
  Millis authCodeTtl = 5 * 60 * 1000;
  Millis signInPageTtl = 10 * 60 * 1000;
  std::string appOrigin = "velmora-app://app";  // the desktop companion's pages
  bool secureCookies = false;                   // also set when the request came over https
  // The development sign-in lets anyone pick any person, so it exists only
  // when the operator starts the Service with it, and then answers only
  // people on this machine unless they also opened it up on purpose.
  bool devSignIn = false;
  bool signInFromAnyAddress = false;
};

struct Ctx {
  const http::Request& req;
  http::Params params;
  std::optional<Caller> caller;
  Millis now;
  Store& store;
  const AppConfig& config;
  CallerCache& callers;

  const Caller& me() const { return *caller; }
  const std::string& param(const std::string& name) const { return params.at(name); }
  Body body(bool allowEmpty = false) const { return Body::parse(req.body, allowEmpty); }
  const std::string* query(const std::string& key) const { return req.queryValue(key); }
};

using Handler = std::function<http::Response(Ctx&)>;

enum class Access { Public, Signed };

struct Route {
  Handler handler;
  Access access;
  std::optional<std::string> feature;  // the switch that must be in effect
};

class RouteTable {
 public:
  void add(const std::string& method, const std::string& pattern, Access access, Handler h) {
    router_.add(method, pattern, Route{std::move(h), access, featureOwning(method, pattern)});
    registered_.insert(method + " " + pattern);
  }
  const http::Router<Route>& router() const { return router_; }
  bool has(const std::string& method, const std::string& pattern) const {
    return registered_.count(method + " " + pattern) > 0;
  }

 private:
  http::Router<Route> router_;
  std::set<std::string> registered_;
};

http::Response jsonReply(int status, const nlohmann::json& body);
// A reply whose JSON text is already written.
http::Response jsonTextReply(int status, std::string body);
http::Response noContent();
http::Response redirect(const std::string& location);
http::Response errorReply(int status, const std::string& code, const std::string& message,
                          const std::string& path = "");
// Refuses the call unless the feature is in effect for the caller's
// organisation (for checks inside a handler, e.g. per field).
void requireFeature(Ctx& ctx, const std::string& feature);
// The same inside a unit of work already open.
void requireFeature(Tx& tx, const Caller& caller, const std::string& feature);
// Whether the feature is in effect for the organisation (its switch and
// those it depends on), for a handler that leaves something out instead.
bool featureInEffect(Tx& tx, const std::string& orgId, const std::string& feature);
// The {features: {key: true or false}} body of a feature switch change.
std::map<std::string, bool> featureSwitchesOf(const Body& body);

// Route registration, one module per resource family.
void addAuthRoutes(RouteTable& t);
void addOrgRoutes(RouteTable& t);
void addCatalogRoutes(RouteTable& t);
void addTimeEntryRoutes(RouteTable& t);
void addTrackRoutes(RouteTable& t);
void addFavouriteRoutes(RouteTable& t);
void addTargetRoutes(RouteTable& t);
void addApprovalRoutes(RouteTable& t);
void addBudgetRoutes(RouteTable& t);
void addProjectRoutes(RouteTable& t);
void addAllocationRoutes(RouteTable& t);
void addClientRoutes(RouteTable& t);
void addCommercialScopeRoutes(RouteTable& t);
void addInvoicePlanRoutes(RouteTable& t);
void addPhaseRoutes(RouteTable& t);
void addDashboardRoutes(RouteTable& t);
void addMemberRoutes(RouteTable& t);
void addOnboardingRoutes(RouteTable& t);
void addPlatformRoutes(RouteTable& t);
void addActivityRoutes(RouteTable& t);
void addTemplateRoutes(RouteTable& t);
void addAuthorisationRoutes(RouteTable& t);

}  // namespace velmora::api
