/*
 * Shared route checks that turn a missing right or bad input into a thrown API error. A caller
 * below manager is forbidden, and a malformed or unknown id becomes a 404. A missing status query
 * falls back to "active".
 */
#include "api/route_helpers.h"

#include "util/crypto.h"

namespace velmora::api {

void requireManager(const Ctx& ctx, const std::string& what) {
  if (!ctx.me().isManager()) throw forbidden("Only admins and managers can change " + what);
}

const std::string& idParam(const Ctx& ctx, const std::string& name, const std::string& what) {
  const std::string& id = ctx.param(name);
  if (!isUuid(id)) throw notFound(what);
  return id;
}

Client clientOr404(Tx& tx, const std::string& orgId, const std::string& id) {
  // A malformed id is refused before any lookup, so the store is only asked about well-formed ids.
  if (!isUuid(id)) throw notFound("Client");
  auto c = tx.clients().find(orgId, id);
  if (!c) throw notFound("Client");
  return *c;
}

std::string statusQuery(const Ctx& ctx) {
  const auto* s = ctx.query("status");
  if (!s || s->empty() || *s == "active") return "active";
  if (*s == "archived" || *s == "all") return *s;
  throw badRequest("status must be one of: active, archived, all");
}

}  // namespace velmora::api
