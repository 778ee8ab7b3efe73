// The operator's console across organisations: runtime parameters, any
// organisation's feature switches, and the platform administrators. Every
// call needs a platform administrator, checked on each call (not only by the
// page that hides the link).
#include <algorithm>

#include "api/context.h"
#include "api/serialize.h"
#include "domain/people_rules.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// Serves the operator console: runtime parameters under one path root, any organisation's feature
// switches, and the platform administrators. Each handler first calls requirePlatformAdmin,
// because every route is registered only as Signed. Reads run in ctx.store.read and changes in
// ctx.store.write, with the body checked before the write opens. isParameterName bounds what may
// be written and a prefix filter bounds what is listed. Secure strings are neither shown nor
// written, and both admin writes clear ctx.callers after their transaction.
constexpr const char* kParameterRoot = "/orvane/";

void requirePlatformAdmin(const Ctx& ctx) {
  if (!ctx.me().user.isPlatformAdmin)
    throw forbidden("This area is limited to platform administrators.", "PLATFORM_ADMIN_REQUIRED");
}

// A secure string's value never leaves the Service: the console shows that
// it exists and what it is called, nothing more.
nlohmann::json parameterJson(const RuntimeParameter& p) {
  // The type is still sent, so the console can tell a hidden secure value (null) from a plain one
  // that is an empty string.
  return {{"name", p.name},
          {"value", p.type == "SecureString" ? nlohmann::json(nullptr) : nlohmann::json(p.value)},
          {"type", p.type}};
}

bool isParameterName(const std::string& name) {
  // The name must be longer than the root alone and at most 1011 bytes, the cap putParameter reads
  // with. So "/orvane/" itself fails and "/orvane/a" passes.
  if (name.size() <= std::char_traits<char>::length(kParameterRoot) || name.size() > 1011) return false;
  // Refuses names outside the root, a trailing slash, an empty segment or a segment starting with
  // a dot, e.g. "/orvane/x//y" or "/orvane/x/.y".
  if (name.rfind(kParameterRoot, 0) != 0 || name.back() == '/' || name.find("//") != std::string::npos ||
      name.find("/.") != std::string::npos)
    return false;
  // Casting to unsigned char keeps std::isalnum defined for bytes above 127.
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.';
  });
}

http::Response listParameters(Ctx& ctx) {
  requirePlatformAdmin(ctx);
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& p : tx.parameters().parameters())
      if (p.name.rfind(kParameterRoot, 0) == 0) list.push_back(parameterJson(p));
  });
  return jsonReply(200, list);
}

http::Response putParameter(Ctx& ctx) {
  requirePlatformAdmin(ctx);
  const Body body = ctx.body();
  const auto name = body.requiredString("name", 1011);
  if (!isParameterName(name))
    throw badRequest("name must be a parameter path under /orvane/ (letters, digits, / - _ .)");
  const auto type = body.requiredString("type", 32);
  // A secure type in the body is refused as 403 before the type list is checked, so it never
  // reaches the store.
  if (type == "SecureString")
    throw forbidden("Secure parameters cannot be written from the console", "SECURE_PARAMETER");
  if (type != "String" && type != "StringList") throw badRequest("type must be one of: String, StringList");
  const auto value = body.requiredString("value", 4096);
  RuntimeParameter saved{name, value, type};
  ctx.store.write([&](Tx& tx) {
    // Checked inside the write, so a parameter already stored as secure is never replaced by a
    // plain one, whatever type the body names.
    if (const auto existing = tx.parameters().parameter(name); existing && existing->type == "SecureString")
      throw forbidden("Secure parameters cannot be written from the console", "SECURE_PARAMETER");
    tx.parameters().putParameter(saved);
  });
  // The reply is built from the request, not re-read from the store.
  return jsonReply(200, parameterJson(saved));
}

http::Response listOrgs(Ctx& ctx) {
  requirePlatformAdmin(ctx);
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& o : tx.orgs().orgs())
      list.push_back({{"orgId", o.id}, {"name", o.name}, {"createdAt", formatInstant(o.createdAt)}});
  });
  return jsonReply(200, list);
}

std::string orgParam(Tx& tx, const Ctx& ctx) {
  const auto& id = ctx.param("id");
  // A malformed id and an unknown organisation get the same 404, and only well-formed ids reach
  // the store.
  if (!isUuid(id) || !tx.orgs().org(id)) throw notFound("Organisation");
  return id;
}

http::Response orgFeatures(Ctx& ctx) {
  requirePlatformAdmin(ctx);
  nlohmann::json j;
  ctx.store.read([&](Tx& tx) { j = featureSettingsJson(resolveFeatures(tx.orgs().featureSwitches(orgParam(tx, ctx)))); });
  return jsonReply(200, j);
}

http::Response switchOrgFeatures(Ctx& ctx) {
  requirePlatformAdmin(ctx);
  // The body is parsed before the write. Each switch is then set in turn, and the reply re-reads
  // the resolved features, so it shows all of them together.
  const auto switches = featureSwitchesOf(ctx.body());
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    const auto orgId = orgParam(tx, ctx);
    for (const auto& [key, on] : switches) tx.orgs().setFeatureSwitch(orgId, key, on);
    j = featureSettingsJson(resolveFeatures(tx.orgs().featureSwitches(orgId)));
  });
  return jsonReply(200, j);
}

nlohmann::json adminJson(const User& u) { return {{"id", u.id}, {"email", u.email}}; }

http::Response listAdmins(Ctx& ctx) {
  requirePlatformAdmin(ctx);
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& u : tx.people().platformAdmins()) list.push_back(adminJson(u));
  });
  return jsonReply(200, list);
}

// Takes someone who already has an account; adding an administrator again
// changes nothing.
http::Response addAdmin(Ctx& ctx) {
  requirePlatformAdmin(ctx);
  const Body body = ctx.body();
  // The address is lowercased and trimmed before the lookup; one that is only spaces becomes empty
  // and is refused here.
  const auto email = lowerTrimmed(body.requiredString("email", 254));
  if (email.empty()) throw badRequest("email is required");
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    const auto user = tx.people().userByEmail(email);
    if (!user) throw ApiError(404, "NOT_FOUND", "No person with this email address has an account");
    // Granting only when the flag is missing makes a repeat add write nothing; the reply is still
    // built from the user as read.
    if (!user->isPlatformAdmin) tx.people().setPlatformAdmin(user->id, true);
    j = adminJson(*user);
  });
  ctx.callers.clear();  // their next call already carries the right
  return jsonReply(200, j);
}

http::Response removeAdmin(Ctx& ctx) {
  requirePlatformAdmin(ctx);
  const auto& id = ctx.param("id");
  ctx.store.write([&](Tx& tx) {
    const auto admins = tx.people().platformAdmins();
    const auto it = std::find_if(admins.begin(), admins.end(), [&](const User& u) { return u.id == id; });
    // Any id that is not a current platform admin, malformed or unknown, answers 404.
    if (it == admins.end()) throw notFound("Platform admin");
    // Counted in this transaction: the platform always keeps one.
    if (admins.size() <= 1) throw conflict("LAST_PLATFORM_ADMIN", "The last platform admin cannot be removed");
    tx.people().setPlatformAdmin(id, false);
  });
  ctx.callers.clear();
  return noContent();
}

}  // namespace

void addPlatformRoutes(RouteTable& t) {
  // Every route is only Signed; the administrator check runs inside each handler.
  t.add("GET", "/platform/ssm-parameters", Access::Signed, listParameters);
  t.add("PUT", "/platform/ssm-parameters", Access::Signed, putParameter);
  t.add("GET", "/platform/orgs", Access::Signed, listOrgs);
  t.add("GET", "/platform/orgs/:id/features", Access::Signed, orgFeatures);
  t.add("PATCH", "/platform/orgs/:id/features", Access::Signed, switchOrgFeatures);
  t.add("GET", "/platform/admins", Access::Signed, listAdmins);
  t.add("POST", "/platform/admins", Access::Signed, addAdmin);
  t.add("DELETE", "/platform/admins/:id", Access::Signed, removeAdmin);
}

}  // namespace velmora::api
