// The organisation's people: listing, adding and editing members, and each
// person's cost-rate timeline.
#include "api/context.h"
#include "api/serialize.h"
#include "api/visibility.h"
#include "domain/people_rules.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// Upper bound, in the rates' minor units, that body.integer enforces on billable and cost rates
// here; the lower bound is always 0.
constexpr std::int64_t kMaxRateMinor = 100000000000;
// Weekly capacity is counted in seconds. It runs from one hour (3600) up to every hour of a week
// (168 × 3600 = 604800).
constexpr std::int64_t kMinWeeklyCapacity = 3600;
constexpr std::int64_t kMaxWeeklyCapacity = 168 * 3600;

// Today's date as a UTC calendar day. addCostRate and deleteCostRate compare this string with a
// row's effectiveFrom using <= and ==, and setCurrentCostRate writes it as effectiveFrom.
std::string todayUtc(const Ctx& ctx) { return formatDate(utcDayOf(ctx.now)); }

// Shared gate for patchMember and the cost-rate routes. The refused action in `what` is appended
// to the message.
void requireManager(const Ctx& ctx, const std::string& what) {
  if (!ctx.me().isManager()) throw forbidden("Only administrators and managers can " + what);
}

// Both rate keys are always present and stay null unless the caller's visibility unlocks them. The
// email key is added only when this caller may see this person's address, so clients must treat it
// as optional. "id" and "userId" both carry the user id.
nlohmann::json memberJson(const Member& p, const OptInt& costRate, const Visibility& sees) {
  nlohmann::json m = {{"id", p.user.id},
                      {"userId", p.user.id},
                      {"name", p.user.name},
                      {"role", p.membership.role},
                      {"status", p.membership.status},
                      {"timezone", p.user.timezone},
                      {"weeklyCapacitySeconds", p.user.weeklyCapacitySeconds},
                      {"hasAccessToAllFutureProjects", p.membership.accessToAllFutureProjects},
                      {"isContractor", p.terms.isContractor},
                      {"defaultBillableRateMinor", nullptr},
                      {"costRateMinor", nullptr}};
  if (sees.orgMoney()) m["defaultBillableRateMinor"] = optional(p.terms.defaultBillableRateMinor);
  if (sees.costs()) m["costRateMinor"] = optional(costRate);
  if (sees.emailOf(p.user.id)) m["email"] = p.user.email;
  return m;
}

nlohmann::json costRateJson(const CostRate& r) {
  return {{"id", r.id}, {"effectiveFrom", r.effectiveFrom}, {"costRateMinor", optional(r.costRateMinor)}};
}

// A missing or empty status means "all". Any value outside the three listed is a 400 rather than
// being ignored.
std::string memberStatusQuery(const Ctx& ctx) {
  const auto* s = ctx.query("status");
  if (!s || s->empty()) return "all";
  if (*s == "active" || *s == "inactive" || *s == "all") return *s;
  throw badRequest("status must be one of: active, inactive, all");
}

// Runs in one read transaction. The organisation's rates in force today are fetched once as a map
// keyed by user id, and only when the caller may see costs. Otherwise the map stays empty and
// every member's cost rate is empty.
http::Response listMembers(Ctx& ctx) {
  const auto status = memberStatusQuery(ctx);
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    const auto sees = Visibility::of(tx, ctx.me());
    const auto& orgId = ctx.me().org.id;
    std::map<std::string, OptInt> rates;
    if (sees.costs()) rates = tx.costRates().ratesInForce(orgId, todayUtc(ctx));
    for (const auto& p : tx.people().members(orgId, status)) {
      // A member with no rate in force today gets an empty rate, which memberJson writes as null.
      const auto rate = rates.find(p.user.id);
      list.push_back(memberJson(p, rate == rates.end() ? OptInt() : rate->second, sees));
    }
  });
  return jsonReply(200, list);
}

// Sets the rate in force from today: the first rate a person gets is their
// original rate; a change adds (or rewrites) today's row, so the rates of
// past days, which costs were worked out with, never change.
void setCurrentCostRate(Tx& tx, const Ctx& ctx, const std::string& userId, const OptInt& rate) {
  const auto& orgId = ctx.me().org.id;
  const auto rows = tx.costRates().costRates(orgId, userId);
  const auto today = todayUtc(ctx);
  const auto inForce = rateInForce(rows, today);
  // No row is written when today's rate already equals the one requested, so repeating the same
  // patch adds nothing.
  if (inForce && inForce->costRateMinor == rate) return;
  // Clearing a rate when none is in force writes nothing. Clearing a rate that is in force writes
  // a row with an empty rate.
  if (!inForce && !rate) return;
  const bool first = rows.empty();
  // When the person has no rows yet, the rate goes on kOriginalRateDate so it also covers past
  // days. Any later change is dated today, leaving earlier rows untouched.
  tx.costRates().setCostRateOn({newUuid(), orgId, userId, first ? kOriginalRateDate : today, rate});
}

// An id that is not a UUID answers "not found" without a query. The "all" filter also finds
// inactive members, so patchMember can reactivate them.
std::optional<Member> findMember(Tx& tx, const Ctx& ctx, const std::string& userId) {
  if (!isUuid(userId)) return std::nullopt;
  auto found = tx.people().members(ctx.me().org.id, "all", userId);
  if (found.empty()) return std::nullopt;
  return found.front();
}

// Called at the end of a write, inside the same transaction, so the reply shows what was just
// stored. Visibility is worked out for the caller, not for the edited person.
nlohmann::json memberReply(Tx& tx, const Ctx& ctx, const std::string& userId) {
  const auto p = findMember(tx, ctx, userId);
  const auto rate = rateInForce(tx.costRates().costRates(ctx.me().org.id, userId), todayUtc(ctx));
  return memberJson(*p, rate ? rate->costRateMinor : OptInt(), Visibility::of(tx, ctx.me()));
}

http::Response addMember(Ctx& ctx) {
  if (!ctx.me().isAdmin()) throw forbidden("Only organisation administrators can add people");
  const Body body = ctx.body();
  std::string name = body.requiredString("name", 255);
  // Trims spaces and tabs. "  Ann\t" becomes "Ann". With all-blank input find_last_not_of gives
  // npos, npos + 1 wraps to 0, and the name becomes empty, so it is rejected below.
  name = name.substr(0, name.find_last_not_of(" \t") + 1);
  name.erase(0, name.find_first_not_of(" \t"));
  if (name.empty()) throw badRequest("Name is required");
  const std::string email = lowerTrimmed(body.requiredString("email", 254));
  if (!looksLikeEmail(email)) throw badRequest("Enter a valid email address");
  const auto role = body.enumeration("role", {"admin", "manager", "member"}).value.value_or("member");
  const auto timezone = body.string("timezone", 64).value.value_or("UTC");
  if (!isKnownTimezone(timezone)) throw badRequest("timezone must be an IANA time-zone name");
  const auto capacity =
      body.integer("weekly_capacity_seconds", kMinWeeklyCapacity, kMaxWeeklyCapacity).value.value_or(144000);
  const auto contractor = body.boolean("is_contractor").value.value_or(false);
  // An absent rate stays empty: the billable rate is stored empty, and no cost-rate row is
  // written.
  const auto billRate = body.integer("default_billable_rate_minor", 0, kMaxRateMinor).value;
  const auto costRate = body.integer("cost_rate_minor", 0, kMaxRateMinor).value;
  const auto allProjects = body.boolean("has_access_to_all_future_projects").value.value_or(false);

  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    const auto& orgId = ctx.me().org.id;
    // When an account with this email already exists, it is reused. The name, timezone and
    // capacity sent are then ignored, and only the membership, terms and rate are added.
    auto user = tx.people().userByEmail(email);
    if (user && tx.people().membership(orgId, user->id))
      throw conflict("ALREADY_MEMBER", "This person is already a member of the organisation");
    if (!user) {
      User u;
      u.id = newUuid();
      u.email = email;
      u.name = name;
      u.timezone = timezone;
      u.weeklyCapacitySeconds = capacity;
      tx.people().insertUser(u);
      user = u;
    }
    Membership m;
    m.orgId = orgId;
    m.userId = user->id;
    m.role = role;
    m.accessToAllFutureProjects = allProjects;
    tx.people().insertMembership(m);
    tx.people().setMemberTerms(orgId, user->id, {contractor, billRate});
    // A cost rate is written only when one was sent. For a person with no rows in this
    // organisation it lands on the original-rate date.
    if (costRate) setCurrentCostRate(tx, ctx, user->id, costRate);
    j = memberReply(tx, ctx, user->id);
  });
  return jsonReply(201, j);
}

// Role, status and contractor standing are the admins' to change; managers
// look after rates.
http::Response patchMember(Ctx& ctx) {
  // Admins and managers get past this point. The admin-only fields are refused next for anyone who
  // is not an admin.
  requireManager(ctx, "edit people");
  const Body body = ctx.body();
  const auto role = body.enumeration("role", {"admin", "manager", "member"});
  const auto status = body.enumeration("status", {"active", "inactive"});
  const auto contractor = body.boolean("is_contractor");
  const auto allProjects = body.boolean("has_access_to_all_future_projects");
  // The check uses presence, so a manager sending an admin-only field is refused even when its
  // value is null.
  if (!ctx.me().isAdmin()) {
    if (role.present) throw forbidden("Only an admin can change a person's role.");
    if (status.present) throw forbidden("Only an admin can activate or deactivate a person.");
    if (contractor.present) throw forbidden("Only an admin can change contractor status.");
    if (allProjects.present) throw forbidden("Only an admin can change a person's project access.");
  }
  // An admin-only field that is sent but has no usable value is rejected rather than skipped.
  if (role.present && !role.value) throw badRequest("role must be one of: admin, manager, member");
  if (status.present && !status.value) throw badRequest("status must be one of: active, inactive");
  if (contractor.present && !contractor.value) throw badRequest("is_contractor must be true or false");
  if (allProjects.present && !allProjects.value)
    throw badRequest("has_access_to_all_future_projects must be true or false");
  // Rates may be sent as present with no value. That clears the billable rate, or passes an empty
  // rate to setCurrentCostRate.
  const auto billRate = body.integer("default_billable_rate_minor", 0, kMaxRateMinor);
  const auto costRate = body.integer("cost_rate_minor", 0, kMaxRateMinor);

  const std::string userId = ctx.param("id");
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    const auto person = findMember(tx, ctx, userId);
    if (!person) throw notFound("Member");
    // Edits go into copies. person keeps the stored state for the admin and status comparisons
    // below.
    Membership m = person->membership;
    MemberTerms terms = person->terms;
    if (role.value) m.role = *role.value;
    if (status.value) m.status = *status.value;
    if (allProjects.value) m.accessToAllFutureProjects = *allProjects.value;
    if (contractor.value) terms.isContractor = *contractor.value;
    if (billRate.present) terms.defaultBillableRateMinor = billRate.value;
    // Counted in this transaction, so two admins demoting each other at
    // once cannot both succeed.
    const bool wasActiveAdmin = person->membership.role == "admin" && person->membership.status == "active";
    const bool staysActiveAdmin = m.role == "admin" && m.status == "active";
    // The count is read before updateMembership, so it still includes this person. Example: with
    // two active admins, demoting one sees a count of 2 and is allowed. With one, the count is 1
    // and the conflict is thrown.
    if (wasActiveAdmin && !staysActiveAdmin && tx.people().activeAdminCount(m.orgId) <= 1)
      throw conflict("LAST_ADMIN", "The organisation's last active admin cannot be demoted or deactivated");
    tx.people().updateMembership(m);
    tx.people().setMemberTerms(m.orgId, m.userId, terms);
    // Only a change from active to inactive revokes sessions. Reactivating someone brings no
    // sessions back.
    if (person->membership.status == "active" && m.status == "inactive")
      tx.sessions().revokeMemberSessions(m.orgId, m.userId, ctx.now);
    if (costRate.present) setCurrentCostRate(tx, ctx, userId, costRate.value);
    j = memberReply(tx, ctx, userId);
  });
  ctx.callers.clear();  // a role or status change applies from the next call
  return jsonReply(200, j);
}

// Shared by the three cost-rate routes. It checks the caller's role, then that the id names a
// member of the caller's organisation (inactive members included), and returns that id.
std::string costRateMember(Tx& tx, const Ctx& ctx) {
  requireManager(ctx, "manage cost rates");
  const auto& userId = ctx.param("id");
  if (!findMember(tx, ctx, userId)) throw notFound("Member");
  return userId;
}

http::Response listCostRates(Ctx& ctx) {
  nlohmann::json list = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    const auto userId = costRateMember(tx, ctx);
    // Rows come back in the order costRates returns them, and no visibility filter is applied past
    // the manager check.
    for (const auto& r : tx.costRates().costRates(ctx.me().org.id, userId)) list.push_back(costRateJson(r));
  });
  return jsonReply(200, list);
}

http::Response addCostRate(Ctx& ctx) {
  // The role is checked before the body is parsed. costRateMember checks it again inside the
  // transaction.
  requireManager(ctx, "manage cost rates");
  const Body body = ctx.body();
  const auto from = body.date("effective_from").value;
  if (!from) throw badRequest("Effective date is required");
  // Only future dates are accepted. Today's rate and the original rate are written by
  // setCurrentCostRate through patchMember.
  if (*from <= todayUtc(ctx)) throw badRequest("Effective date must be after today");
  const auto rate = body.integer("cost_rate_minor", 0, kMaxRateMinor).value;
  // The rate is required, but 0 is accepted because the optional then holds a value.
  if (!rate) throw badRequest("Cost rate is required");
  CostRate row;
  ctx.store.write([&](Tx& tx) {
    const auto userId = costRateMember(tx, ctx);
    // At most one row per start date for each person, checked inside the write so the scan and the
    // insert see the same rows.
    for (const auto& r : tx.costRates().costRates(ctx.me().org.id, userId))
      if (r.effectiveFrom == *from) throw conflict("COST_RATE_DATE_TAKEN", "A cost rate already starts on this date.");
    // row is filled inside the transaction and read after it, to build the 201 reply.
    row = {newUuid(), ctx.me().org.id, userId, *from, rate};
    tx.costRates().insertCostRate(row);
  });
  return jsonReply(201, costRateJson(row));
}

http::Response deleteCostRate(Ctx& ctx) {
  ctx.store.write([&](Tx& tx) {
    const auto userId = costRateMember(tx, ctx);
    const auto& rowId = ctx.param("rateId");
    for (const auto& r : tx.costRates().costRates(ctx.me().org.id, userId)) {
      if (r.id != rowId) continue;
      // A row whose start date is today or earlier is kept, since it may already be in force. Only
      // rows scheduled after today can be deleted.
      if (r.effectiveFrom <= todayUtc(ctx))
        throw conflict("COST_RATE_LOCKED", "Only cost rates scheduled after today can be removed");
      tx.costRates().deleteCostRate(ctx.me().org.id, r.id);
      // The return leaves the transaction callback, so the notFound below is skipped.
      return;
    }
    // Reached when rateId is not among this member's rows. That includes an id belonging to
    // another person's row.
    throw notFound("Cost rate");
  });
  return noContent();
}

}  // namespace

// Every route requires a signed-in caller. Roles are checked inside each handler.
void addMemberRoutes(RouteTable& t) {
  t.add("GET", "/members", Access::Signed, listMembers);
  t.add("POST", "/members", Access::Signed, addMember);
  t.add("PATCH", "/members/:id", Access::Signed, patchMember);
  t.add("GET", "/members/:id/cost-rates", Access::Signed, listCostRates);
  t.add("POST", "/members/:id/cost-rates", Access::Signed, addCostRate);
  t.add("DELETE", "/members/:id/cost-rates/:rateId", Access::Signed, deleteCostRate);
}

}  // namespace velmora::api
