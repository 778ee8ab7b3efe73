/*
 * Stores each person's daily target schedules and one default schedule per organisation in SQL,
 * keeping the week's seconds as a JSON text column. Writes serialise WeekTargets with
 * secondsToJson and reads decode it with secondsFromJson, which does not throw on bad JSON, so a
 * corrupt column reads as zeros instead of failing the whole list.
 */
#include "storage/targets/sql_target_repo.h"

#include <nlohmann/json.hpp>

namespace velmora {

namespace {

std::string secondsToJson(const WeekTargets& s) { return nlohmann::json(s).dump(); }

// Parses without exceptions, so bad text or a non-array value leaves every slot zero. Extra
// elements are ignored and non-integer ones stay zero; e.g. "[3600, 1.5]" gives 3600, then 0, then
// zeros.
WeekTargets secondsFromJson(const std::string& text) {
  WeekTargets out{};
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_array())
    for (std::size_t i = 0; i < out.size() && i < j.size(); ++i)
      if (j[i].is_number_integer()) out[i] = j[i].get<std::int64_t>();
  return out;
}

}  // namespace

std::vector<TargetSchedule> SqlTargetRepo::targetSchedules(const std::string& orgId, const std::string& userId) {
  auto q = db_.query("SELECT id, org_id, user_id, effective_from, seconds FROM daily_targets "
                     "WHERE org_id = ? AND user_id = ? ORDER BY effective_from");
  q.bind(orgId, userId);
  std::vector<TargetSchedule> out;
  while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2), q.text(3), secondsFromJson(q.text(4))});
  return out;
}

void SqlTargetRepo::upsertTargetSchedule(const TargetSchedule& s) {
  // Removes any other schedule for this person on the same effective date first, so afterwards
  // that date holds only this id; the removed row's id is gone.
  db_.query("DELETE FROM daily_targets WHERE org_id = ? AND user_id = ? AND effective_from = ? AND id <> ?")
      .bind(s.orgId, s.userId, s.effectiveFrom, s.id)
      .run();
  // When the id already exists, only the date and seconds change; that row's stored org and user
  // stay.
  db_.query("INSERT INTO daily_targets (id, org_id, user_id, effective_from, seconds) VALUES (?,?,?,?,?) "
            "ON CONFLICT (id) DO UPDATE SET effective_from = excluded.effective_from, seconds = excluded.seconds")
      .bind(s.id, s.orgId, s.userId, s.effectiveFrom, secondsToJson(s.seconds))
      .run();
}

void SqlTargetRepo::deleteTargetSchedule(const std::string& id) {
  db_.query("DELETE FROM daily_targets WHERE id = ?").bind(id).run();
}

std::optional<TargetSchedule> SqlTargetRepo::orgDefaultTargets(const std::string& orgId) {
  auto q = db_.query("SELECT effective_from, seconds FROM org_daily_target_defaults WHERE org_id = ?");
  q.bind(orgId);
  if (!q.step()) return std::nullopt;
  TargetSchedule s;
  s.orgId = orgId;
  s.effectiveFrom = q.text(0);
  s.seconds = secondsFromJson(q.text(1));
  return s;
}

void SqlTargetRepo::setOrgDefaultTargets(const TargetSchedule& s) {
  db_.query("INSERT INTO org_daily_target_defaults (org_id, effective_from, seconds) VALUES (?,?,?) "
            "ON CONFLICT (org_id) DO UPDATE SET effective_from = excluded.effective_from, seconds = excluded.seconds")
      .bind(s.orgId, s.effectiveFrom, secondsToJson(s.seconds))
      .run();
}

}  // namespace velmora
