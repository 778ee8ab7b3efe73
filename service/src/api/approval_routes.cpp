// Weekly timesheet approvals: people submit a week, admins and managers
// approve or reject it. An approved week locks its entries (see
// entry_support's refuseIfLocked).
#include "api/context.h"
#include "util/dates.h"

namespace velmora::api {

namespace {

// Absent timestamps and a missing note become JSON null, so every key is always present.
nlohmann::json approvalJson(const WeekApproval& a) {
  auto instant = [](const std::optional<std::int64_t>& at) -> nlohmann::json {
    return at ? nlohmann::json(formatInstant(*at)) : nlohmann::json(nullptr);
  };
  return {{"id", a.id},
          {"userId", a.userId},
          {"weekStart", a.weekStart},
          {"status", a.status},
          {"submittedAt", instant(a.submittedAt)},
          {"reviewedAt", instant(a.reviewedAt)},
          {"note", a.note ? nlohmann::json(*a.note) : nlohmann::json(nullptr)}};
}

std::optional<std::string> dateQuery(const Ctx& ctx, const std::string& key) {
  const std::string* value = ctx.query(key);
  // A missing or empty value means no bound; a present but unparsable date is a 400 rather than
  // being ignored.
  if (!value || value->empty()) return std::nullopt;
  if (!parseDate(*value)) throw badRequest("Invalid date for " + key);
  return *value;
}

http::Response listApprovals(Ctx& ctx) {
  ApprovalFilter filter;
  if (const auto* status = ctx.query("status"); status && !status->empty()) {
    // Any other non-empty status is refused instead of returning an empty list.
    if (*status != "pending" && *status != "approved" && *status != "rejected") throw badRequest("Unknown status");
    filter.status = *status;
  }
  if (const auto* user = ctx.query("user_id"); user && !user->empty()) filter.userId = *user;
  // People other than reviewers see only their own weeks.
  if (!ctx.me().isManager()) {
    // A non-manager asking for someone else's weeks gets a 403 rather than a quietly narrowed
    // list.
    if (filter.userId && *filter.userId != ctx.me().user.id) throw forbidden("You can only see your own timesheet approvals");
    filter.userId = ctx.me().user.id;
  }
  // A week belongs to a range when it starts inside it or overlaps its first days.
  if (auto from = dateQuery(ctx, "from")) filter.from = formatDate(*parseDate(*from) - 6);
  // The upper bound is passed on unchanged, with no shift like the lower one.
  filter.to = dateQuery(ctx, "to");
  nlohmann::json out = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    for (const auto& a : tx.approvals().listWeekApprovals(ctx.me().org.id, filter)) out.push_back(approvalJson(a));
  });
  return jsonReply(200, out);
}

http::Response submit(Ctx& ctx) {
  const auto day = parseDate(ctx.param("weekStart"));
  if (!day) throw badRequest("Invalid week start");
  const std::string weekStart = formatDate(weekStartOf(*day, ctx.me().org.weekStartDay));
  // The date must be the first day of its own week under the organisation's weekStartDay. A
  // mid-week date maps to an earlier start and is refused, and so is any spelling that formatDate
  // would not produce.
  if (weekStart != ctx.param("weekStart")) throw badRequest("The date is not the first day of a week");
  WeekApproval saved;
  ctx.store.write([&](Tx& tx) {
    const auto& me = ctx.me();
    if (tx.time().runningEntry(me.org.id, me.user.id))
      throw conflict("TIMER_RUNNING", "Stop the running timer before submitting the week.");
    ApprovalFilter same;
    same.userId = me.user.id;
    same.from = weekStart;
    same.to = weekStart;
    // Looks only at this user's approvals for exactly this week; a rejected one does not block
    // resubmitting.
    for (const auto& existing : tx.approvals().listWeekApprovals(me.org.id, same)) {
      if (existing.status == "pending") throw conflict("ALREADY_PENDING", "This week is already waiting for review.");
      if (existing.status == "approved") throw conflict("ALREADY_APPROVED", "This week has already been approved.");
    }
    // Captured inside the write and sent only after the unit of work returns.
    saved = tx.approvals().submitWeekApproval(me.org.id, me.user.id, weekStart, ctx.now);
  });
  return jsonReply(200, approvalJson(saved));
}

http::Response decide(Ctx& ctx, const std::string& status) {
  // The role check comes before the body is parsed, so non-managers are refused whatever they
  // send.
  if (!ctx.me().isManager()) throw forbidden("Only admins and managers can review timesheets");
  const Body body = ctx.body(true);
  std::optional<std::string> note = body.string("note", 2000).value;
  // A rejection always stores a note, an empty string when none was given, while an approval may
  // keep null.
  if (status == "rejected" && !note) note = std::string();
  WeekApproval saved;
  ctx.store.write([&](Tx& tx) {
    const auto& org = ctx.me().org.id;
    // The existence check and the re-read run in the same unit of work as the decision; the reply
    // shows the row as stored.
    if (!tx.approvals().findWeekApproval(org, ctx.param("id"))) throw notFound("Approval");
    tx.approvals().decideWeekApproval(org, ctx.param("id"), status, note, ctx.now);
    saved = *tx.approvals().findWeekApproval(org, ctx.param("id"));
  });
  return jsonReply(200, approvalJson(saved));
}

}  // namespace

// All four routes need a signed-in caller; approve and reject share decide, with the status fixed
// by each lambda.
void addApprovalRoutes(RouteTable& t) {
  t.add("GET", "/approvals", Access::Signed, listApprovals);
  t.add("POST", "/approvals/weeks/:weekStart/submit", Access::Signed, submit);
  t.add("POST", "/approvals/:id/approve", Access::Signed, [](Ctx& ctx) { return decide(ctx, "approved"); });
  t.add("POST", "/approvals/:id/reject", Access::Signed, [](Ctx& ctx) { return decide(ctx, "rejected"); });
}

}  // namespace velmora::api
