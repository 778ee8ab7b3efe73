#pragma once
// Small checks most route modules share: who may change things, which
// record a path names, which list a status query asks for, and the largest
// amount of money a body may carry.
#include <cstdint>
#include <string>

#include "api/context.h"

namespace velmora::api {

// Minor units: far above any real price or budget, well inside 64 bits
// when amounts are added up.
constexpr std::int64_t kMoneyMax = 1'000'000'000'000;

// Refuses callers below manager: "Only admins and managers can change " + what.
void requireManager(const Ctx& ctx, const std::string& what);

// The path parameter `name` as a record id; a malformed id names nothing
// here, so it is a 404 for `what` like an unknown one.
const std::string& idParam(const Ctx& ctx, const std::string& name, const std::string& what);

// The organisation's client with this id; a malformed or unknown id, or
// another organisation's client, is a 404.
Client clientOr404(Tx& tx, const std::string& orgId, const std::string& id);

// The `status` query of a list: "active" (also when absent), "archived" or "all".
std::string statusQuery(const Ctx& ctx);

}  // namespace velmora::api
