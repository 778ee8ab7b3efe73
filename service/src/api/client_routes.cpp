// The organisation's clients as the project forms need them: a list to pick
// from and a client made by name.
#include "api/context.h"
#include "api/serialize.h"
#include "util/crypto.h"
#include "util/fold.h"

namespace velmora::api {

namespace {

json clientJson(const Client& c) {
  return {{"id", c.id}, {"name", c.name}, {"currency", c.currency}, {"isActive", true}};
}

http::Response listClients(Ctx& ctx) {
  json list = json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& c : tx.clients().list(ctx.me().org.id, false)) list.push_back(clientJson(c));
  });
  return jsonReply(200, list);
}

http::Response createClient(Ctx& ctx) {
  if (!ctx.me().isManager()) throw forbidden("Only admins and managers can add clients");
  const Body body = ctx.body();
  body.allowOnly({"name"});
  auto name = body.string("name", 1024);
  const std::string t = name.value ? trimmed(*name.value) : "";
  if (t.empty()) throw body.fail("name", " is required");
  if (codePointCount(t) > 255) throw body.fail("name", " must be at most 255 characters");
  // A client made by name is in the organisation's own currency.
  Client c{newUuid(), ctx.me().org.id, t, ctx.me().org.defaultCurrency};
  ctx.store.write([&](Tx& tx) {
    if (const auto org = tx.orgs().org(c.orgId)) c.currency = org->defaultCurrency;
    tx.clients().insert(c);
  });
  return jsonReply(201, clientJson(c));
}

}  // namespace

void addClientRoutes(RouteTable& t) {
  t.add("GET", "/clients", Access::Signed, listClients);
  t.add("POST", "/clients", Access::Signed, createClient);
}

}  // namespace velmora::api
