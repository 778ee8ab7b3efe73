// Daily targets per person, the organisation default, and daily progress.
#include "api/context.h"
#include "api/serialize.h"
#include "domain/features.h"
#include "domain/time_rules.h"
#include "util/crypto.h"

namespace velmora::api {

namespace {

// Weekday prefixes in Monday-first order, matching the two-slots-per-day layout of
// TargetSchedule::seconds.
const char* kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// Reads the payload over a base schedule: PATCH may send only some fields.
TargetSchedule readPayload(const Body& body, TargetSchedule base, bool requireAll) {
  // With requireAll (POST and PUT), a missing date is an error. On PATCH an absent date keeps the
  // base's. A date that is sent but cannot be read is always refused.
  if (auto d = body.date("effective_from"); d.value) base.effectiveFrom = *d.value;
  else if (requireAll || d.present) throw badRequest("Effective date is required");
  for (std::size_t d = 0; d < 7; ++d) {
    for (int part = 0; part < 2; ++part) {
      const std::string key = std::string(kDays[d]) + (part == 0 ? "_total_seconds" : "_billable_seconds");
      // Range problems are reported per weekday below, in the form's words.
      auto v = body.integer(key, -1000000000, 1000000000);
      // Each key falls into one of three cases. A valid number overwrites its slot. With
      // requireAll an absent key zeroes the slot, so a POST carrying only mon_total_seconds leaves
      // the other 13 slots at 0. A key that is present but unreadable or out of range is a 400. On
      // PATCH an absent key keeps the base value.
      if (v.value) base.seconds[d * 2 + static_cast<std::size_t>(part)] = *v.value;
      else if (requireAll && !v.present) base.seconds[d * 2 + static_cast<std::size_t>(part)] = 0;
      else if (v.present) throw badRequest(key + " must be a number of seconds");
    }
  }
  // Validation runs over the merged week, so a PATCH that changes one day is judged together with
  // the stored values of the other days.
  if (auto problem = validateWeekTargets(base.seconds)) throw badRequest(*problem);
  return base;
}

enum class TargetAccess { Read, Write };

// A person of the caller's organisation whose targets the caller may see
// (their own, or anyone's for admins and managers) or change (admins and
// managers only: reviewers judge a week against these targets, so people do
// not set their own).
std::string memberParam(Tx& tx, const Ctx& ctx, TargetAccess access) {
  // Checks run in order: a malformed id is a 404, then write rights, then rights to see others,
  // and only then membership. An id outside the organisation is therefore a 404 only for callers
  // who passed the rights checks.
  const auto& id = ctx.param("id");
  if (!isUuid(id)) throw notFound("Member");
  if (access == TargetAccess::Write && !ctx.me().isManager())
    throw forbidden("Only administrators and managers can change daily targets");
  if (id != ctx.me().user.id && !ctx.me().isManager())
    throw forbidden("Only administrators and managers can see other people's targets");
  // Membership is looked up in the caller's organisation, so another organisation's person is a
  // 404 like an unknown one.
  const auto m = tx.people().membership(ctx.me().org.id, id);
  if (!m) throw notFound("Member");
  return id;
}

http::Response listSchedules(Ctx& ctx) {
  nlohmann::json out = nlohmann::json::array();
  ctx.store.read([&](Tx& tx) {
    const auto userId = memberParam(tx, ctx, TargetAccess::Read);
    for (const auto& s : tx.targets().targetSchedules(ctx.me().org.id, userId)) out.push_back(scheduleJson(s, true));
  });
  return jsonReply(200, out);
}

http::Response addSchedule(Ctx& ctx) {
  const Body body = ctx.body();
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    const auto userId = memberParam(tx, ctx, TargetAccess::Write);
    TargetSchedule s;
    s.id = newUuid();
    s.orgId = ctx.me().org.id;
    s.userId = userId;
    s = readPayload(body, s, true);
    // upsertTargetSchedule replaces a schedule on the same date, as applyDefault relies on. A
    // clash is therefore refused first with 409 TARGET_DATE_TAKEN rather than overwriting the
    // existing schedule.
    for (const auto& other : tx.targets().targetSchedules(s.orgId, userId))
      if (other.effectiveFrom == s.effectiveFrom)
        throw conflict("TARGET_DATE_TAKEN", "A schedule already starts on this date.");
    tx.targets().upsertTargetSchedule(s);
    j = scheduleJson(s, true);
  });
  return jsonReply(201, j);
}

// The schedule is searched only among that person's schedules, so a targetId belonging to someone
// else is a 404 even if it exists.
TargetSchedule ownSchedule(Tx& tx, const Ctx& ctx, const std::string& userId) {
  const auto& targetId = ctx.param("targetId");
  for (const auto& s : tx.targets().targetSchedules(ctx.me().org.id, userId))
    if (s.id == targetId) return s;
  throw notFound("Schedule");
}

http::Response changeSchedule(Ctx& ctx) {
  const Body body = ctx.body();
  nlohmann::json j;
  ctx.store.write([&](Tx& tx) {
    const auto userId = memberParam(tx, ctx, TargetAccess::Write);
    // The stored schedule is the base, so id, orgId and userId are kept and only the fields sent
    // change.
    auto s = readPayload(body, ownSchedule(tx, ctx, userId), false);
    // The schedule itself is skipped, so a PATCH that keeps its own date is not a clash.
    for (const auto& other : tx.targets().targetSchedules(s.orgId, userId))
      if (other.id != s.id && other.effectiveFrom == s.effectiveFrom)
        throw conflict("TARGET_DATE_TAKEN", "A schedule already starts on this date.");
    tx.targets().upsertTargetSchedule(s);
    j = scheduleJson(s, true);
  });
  return jsonReply(200, j);
}

http::Response deleteSchedule(Ctx& ctx) {
  ctx.store.write([&](Tx& tx) {
    const auto userId = memberParam(tx, ctx, TargetAccess::Write);
    tx.targets().deleteTargetSchedule(ownSchedule(tx, ctx, userId).id);
  });
  return noContent();
}

// With no stored default, one is derived from the organisation's default capacity and dated today
// in the organisation's timezone. This derived default is not saved here.
TargetSchedule orgDefault(Tx& tx, const Ctx& ctx) {
  if (auto s = tx.targets().orgDefaultTargets(ctx.me().org.id)) return *s;
  auto s = derivedFromCapacity(ctx.me().org.defaultCapacitySeconds);
  s.orgId = ctx.me().org.id;
  s.effectiveFrom = formatDate(localDateIn(ctx.me().org.timezone, ctx.now));
  return s;
}

http::Response getDefault(Ctx& ctx) {
  nlohmann::json j;
  ctx.store.read([&](Tx& tx) { j = scheduleJson(orgDefault(tx, ctx), false); });
  return jsonReply(200, j);
}

http::Response putDefault(Ctx& ctx) {
  // Only admins may do this, unlike per-person targets, which managers may also change. The body
  // is read and validated before the write transaction opens, so a bad payload fails without
  // touching the store.
  if (!ctx.me().isAdmin()) throw forbidden("Only organisation administrators can set default targets");
  const Body body = ctx.body();
  TargetSchedule s;
  s.orgId = ctx.me().org.id;
  s = readPayload(body, s, true);
  ctx.store.write([&](Tx& tx) { tx.targets().setOrgDefaultTargets(s); });
  // The reply is built from the validated payload, not re-read from the store.
  return jsonReply(200, scheduleJson(s, false));
}

http::Response applyDefault(Ctx& ctx) {
  if (!ctx.me().isAdmin()) throw forbidden("Only organisation administrators can apply default targets");
  std::size_t count = 0;
  ctx.store.write([&](Tx& tx) {
    // Each active member gets a copy with a fresh id. appliedCount is the number of active members
    // written, whether or not they already had a schedule on that date.
    const auto def = orgDefault(tx, ctx);
    for (const auto& userId : tx.people().activeMemberIds(ctx.me().org.id)) {
      TargetSchedule s = def;
      s.id = newUuid();
      s.userId = userId;
      tx.targets().upsertTargetSchedule(s);  // replaces a schedule on that exact date
      ++count;
    }
  });
  return jsonReply(200, {{"appliedCount", count}});
}

http::Response progress(Ctx& ctx) {
  const auto& me = ctx.me();
  DayNumber today;
  // An explicit date wins. Otherwise today is taken in the user's timezone, or in the
  // organisation's when the user's is "UTC".
  if (const auto* d = ctx.query("date"); d && !d->empty()) {
    const auto parsed = parseDate(*d);
    if (!parsed) throw badRequest("date must be a date (YYYY-MM-DD)");
    today = *parsed;
  } else {
    today = localDateIn(me.user.timezone != "UTC" ? me.user.timezone : me.org.timezone, ctx.now);
  }
  // logs[i] holds day today - i, so logs[0] is today and logs[59] is 59 days back. The totals
  // query spans exactly those 60 days, and days without logged time keep a default DayLog.
  constexpr int kLookbackDays = 60;
  std::vector<TargetSchedule> schedules;
  std::vector<DayLog> logs(kLookbackDays);
  bool companionOn = false;
  ctx.store.read([&](Tx& tx) {
    schedules = tx.targets().targetSchedules(me.org.id, me.user.id);
    const auto totals = tx.time().dailyTotals(me.org.id, me.user.id, formatDate(today - kLookbackDays + 1),
                                         formatDate(today), ctx.now);
    for (int i = 0; i < kLookbackDays; ++i)
      if (auto it = totals.find(formatDate(today - i)); it != totals.end())
        logs[static_cast<std::size_t>(i)] = {it->second.first, it->second.second};
    // The reported gamificationEnabled needs both the organisation's setting and the resolved
    // companion_pet feature to be enabled.
    companionOn = resolveFeatures(tx.orgs().featureSwitches(me.org.id)).at("companion_pet").enabled;
  });
  bool manual = false;
  // hasManualTargets becomes true as soon as any schedule has a date other than
  // kDerivedScheduleDate.
  for (const auto& s : schedules) manual = manual || s.effectiveFrom != kDerivedScheduleDate;
  // A person with no schedules is measured against one derived from their weekly capacity. It is
  // added after the manual check, so it never counts as manual.
  if (schedules.empty()) schedules.push_back(derivedFromCapacity(me.user.weeklyCapacitySeconds));
  const auto p = computeProgress(schedules, today, logs);
  return jsonReply(200, {{"date", formatDate(today)},
                         {"gamificationEnabled", me.org.gamificationEnabled && companionOn},
                         {"hasManualTargets", manual},
                         {"totalTargetSeconds", p.totalTarget},
                         {"totalLoggedSeconds", p.totalLogged},
                         {"billableTargetSeconds", p.billableTarget},
                         {"billableLoggedSeconds", p.billableLogged},
                         {"totalFraction", p.totalFraction},
                         {"billableFraction", p.billableFraction},
                         {"currentStreakDays", p.streakDays}});
}

// The desk companion: which pet, its name, and whether it shows.
struct Species {
  const char* id;
  const char* defaultName;
};
// The first species is the default when no preferences are stored. The ids are the only accepted
// pet_type values.
constexpr Species kSpecies[] = {{"staffy", "Buster"}, {"greyhound", "Holly"}, {"cat", "Penny"},
                                {"galah", "Crunchie"}, {"clownfish", "Bubbles"}, {"horse", "Missy"}};

nlohmann::json gamePrefsJson(const GamePrefs& p) {
  return {{"enabled", p.enabled}, {"petType", p.petType}, {"petName", p.petName}, {"visibility", p.visibility}};
}

http::Response getGamePrefs(Ctx& ctx) {
  std::optional<GamePrefs> prefs;
  ctx.store.read([&](Tx& tx) { prefs = tx.favourites().gamePrefs(ctx.me().org.id, ctx.me().user.id); });
  // Unlike the target reads, missing preferences are a 404 rather than a derived default.
  if (!prefs) throw ApiError(404, "NOT_FOUND", "No companion chosen yet");
  return jsonReply(200, gamePrefsJson(*prefs));
}

http::Response putGamePrefs(Ctx& ctx) {
  const Body body = ctx.body();
  std::vector<std::string> ids;
  for (const auto& s : kSpecies) ids.push_back(s.id);
  const auto petType = body.enumeration("pet_type", ids).value;
  auto petName = body.string("pet_name", 40).value;
  if (petName) {
    // Trims spaces and tabs at both ends, then refuses a name that is left empty. For "  Rex\t",
    // find_first_not_of gives 2, leaving "Rex\t", and the second erase then cuts the tab.
    petName->erase(0, petName->find_first_not_of(" \t"));
    petName->erase(petName->find_last_not_of(" \t") + 1);
    if (petName->empty()) throw badRequest("pet_name must not be blank");
  }
  // Only "private" is accepted for visibility.
  const auto visibility = body.enumeration("visibility", {"private"}).value;
  const auto enabled = body.boolean("enabled").value;
  GamePrefs saved;
  ctx.store.write([&](Tx& tx) {
    // Without stored preferences, the starting point is enabled, the first species with its
    // default name, and private visibility.
    auto prefs = tx.favourites().gamePrefs(ctx.me().org.id, ctx.me().user.id)
                     .value_or(GamePrefs{true, kSpecies[0].id, kSpecies[0].defaultName, "private"});
    if (petType) {
      prefs.petType = *petType;
      // Choosing a species without sending a name resets the name to that species' default. A name
      // sent alongside wins, because it is applied afterwards.
      if (!petName)
        for (const auto& s : kSpecies)
          if (*petType == s.id) prefs.petName = s.defaultName;
    }
    if (petName) prefs.petName = *petName;
    if (visibility) prefs.visibility = *visibility;
    if (enabled) prefs.enabled = *enabled;
    tx.favourites().setGamePrefs(ctx.me().org.id, ctx.me().user.id, prefs);
    saved = prefs;
  });
  return jsonReply(200, gamePrefsJson(saved));
}

}  // namespace

// Each route only requires a signed-in caller. Finer rights are checked inside each handler.
void addTargetRoutes(RouteTable& t) {
  t.add("GET", "/me/game-prefs", Access::Signed, getGamePrefs);
  t.add("PUT", "/me/game-prefs", Access::Signed, putGamePrefs);
  t.add("GET", "/members/:id/daily-targets", Access::Signed, listSchedules);
  t.add("POST", "/members/:id/daily-targets", Access::Signed, addSchedule);
  t.add("PATCH", "/members/:id/daily-targets/:targetId", Access::Signed, changeSchedule);
  t.add("DELETE", "/members/:id/daily-targets/:targetId", Access::Signed, deleteSchedule);
  t.add("GET", "/orgs/me/daily-target-defaults", Access::Signed, getDefault);
  t.add("PUT", "/orgs/me/daily-target-defaults", Access::Signed, putDefault);
  t.add("POST", "/orgs/me/daily-target-defaults/apply", Access::Signed, applyDefault);
  t.add("GET", "/me/daily-progress", Access::Signed, progress);
}

}  // namespace velmora::api
