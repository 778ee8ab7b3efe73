/*
 * Turns domain records into the JSON the web client reads, with camelCase keys and null for absent
 * optional values. Most records are built as nlohmann json objects in full and then pruned. When
 * the caller may not see rates, costs or money, those keys are erased rather than set to null.
 * Time entries go another way: they are streamed as text through a JsonWriter into a pre-sized
 * string, and one writer routine serves both a single entry and a list. Task, favourite and
 * schedule conversion also derive fields: entry-type fallbacks, an unavailable reason, and
 * per-weekday keys from a flat seconds array.
 */
#include "api/serialize.h"

#include "domain/budget.h"
#include "domain/time_rules.h"
#include "util/dates.h"

namespace velmora::api {

// An absent optional becomes JSON null, so its key is still present. Overloads cover strings and
// integers.
json optional(const OptString& v) { return v ? json(*v) : json(nullptr); }
json optional(const OptInt& v) { return v ? json(*v) : json(nullptr); }
// Instants are held as millisecond integers and are formatted through formatInstant only when
// present.
json instantOrNull(const OptInt& ms) { return ms ? json(formatInstant(*ms)) : json(nullptr); }

json userJson(const User& u) { return {{"id", u.id}, {"name", u.name}, {"email", u.email}}; }

json sessionOrgJson(const Org& o, const std::string& role) {
  return {{"id", o.id}, {"name", o.name}, {"role", role}, {"week_start_day", o.weekStartDay},
          {"weekStartDay", o.weekStartDay}};
}

json orgSettingsJson(const Org& o, bool currencyManagementEnabled, bool showRates) {
  const auto& p = o.proposal;
  json j = {{"id", o.id},
            {"name", o.name},
            {"timezone", o.timezone},
            {"weekStartDay", o.weekStartDay},
            {"defaultCurrency", o.defaultCurrency},
            {"activeCurrencies", o.activeCurrencies},
            {"currencyManagementEnabled", currencyManagementEnabled},
            {"defaultCapacitySeconds", o.defaultCapacitySeconds},
            {"defaultHourlyRateMinor", optional(o.defaultHourlyRateMinor)},
            {"timerMode", o.timerMode},
            {"gamificationEnabled", o.gamificationEnabled},
            {"onboardingCompletedAt", instantOrNull(o.onboardingCompletedAt)},
            {"onboardingSkippedAt", instantOrNull(o.onboardingSkippedAt)},
            {"onboardingSetupMethod", optional(o.onboardingSetupMethod)},
            {"proposalBusinessName", optional(p.businessName)},
            {"proposalLogoDataUrl", optional(p.logoDataUrl)},
            {"proposalLabel", optional(p.label)},
            {"proposalAccentColor", optional(p.accentColor)},
            {"proposalAddress", optional(p.address)},
            {"proposalEmail", optional(p.email)},
            {"proposalPhone", optional(p.phone)},
            {"proposalWebsite", optional(p.website)},
            {"proposalFooter", optional(p.footer)},
            {"proposalDefaultTerms", optional(p.defaultTerms)}};
  // Erasing after the literal is built keeps a single object definition. For callers without rate
  // visibility the key is absent, not null.
  if (!showRates) j.erase("defaultHourlyRateMinor");
  return j;
}

json featureSettingsJson(const std::map<std::string, FeatureState>& states) {
  json definitions = json::array();
  json stateMap = json::object();
  // featureCatalogue decides which keys appear and in what order. states.at throws
  // std::out_of_range when a catalogue key has no state, so the map passed in must cover every
  // definition.
  for (const auto& d : featureCatalogue()) {
    definitions.push_back({{"key", d.key}, {"label", d.label}, {"category", d.category},
                           {"description", d.description}});
    const auto& s = states.at(d.key);
    stateMap[d.key] = {{"enabled", s.enabled}, {"visible", s.visible}, {"orgEnabled", s.orgEnabled},
                       {"blockedBy", s.blockedBy}};
  }
  return {{"definitions", definitions}, {"states", stateMap}};
}

json projectJson(const Project& p, bool showMoney) {
  json j = {{"id", p.id},
            {"orgId", p.orgId},
            {"clientId", optional(p.clientId)},
            {"name", p.name},
            {"code", optional(p.code)},
            {"type", p.type},
            {"billBy", p.billBy},
            {"hourlyRateMinor", optional(p.hourlyRateMinor)},
            {"feeMinor", optional(p.feeMinor)},
            {"budgetBy", p.budgetBy},
            {"budgetAmount", optional(p.budgetAmount)},
            {"budgetIsMonthly", p.budgetIsMonthly},
            {"overBudgetPct", p.overBudgetPct ? json(*p.overBudgetPct) : json(nullptr)},
            {"startsOn", optional(p.startsOn)},
            {"endsOn", optional(p.endsOn)},
            {"notes", optional(p.notes)},
            {"currencyOverride", optional(p.currencyOverride)},
            {"effectiveCurrency", optional(p.effectiveCurrency)},
            {"isActive", p.isActive},
            {"archivedAt", instantOrNull(p.archivedAt)},
            {"viewerIsPm", p.viewerIsPm}};
  // When money is hidden, rate and fee always go. budgetAmount goes only when isMoneyBudget says
  // the budget kind is money, so an hours budget stays visible.
  if (!showMoney) {
    j.erase("hourlyRateMinor");
    j.erase("feeMinor");
    if (isMoneyBudget(p.budgetBy)) j.erase("budgetAmount");
  }
  return j;
}

json phaseJson(const Phase& p) {
  return {{"id", p.id}, {"name", p.name}, {"sortOrder", p.sortOrder},
          {"archivedAt", instantOrNull(p.archivedAt)}};
}

json projectPhaseJson(const ProjectPhase& p) {
  return {{"id", p.phaseId}, {"projectId", p.projectId}, {"name", p.name}, {"sortOrder", p.sortOrder}};
}

json entryTypeJson(const EntryType& t) {
  return {{"id", t.id}, {"name", t.name}, {"billable", t.billable}, {"paid", t.paid},
          {"productive", t.productive}, {"systemKey", optional(t.systemKey)},
          {"archivedAt", instantOrNull(t.archivedAt)}};
}

json taskJson(const Task& t, const std::map<std::string, EntryType>& types,
              const std::map<std::string, std::string>& phaseNames, bool showRates) {
  // The entry type is resolved only when the task names one and the supplied map holds it. An
  // unknown id leaves type null, and the fallbacks below apply.
  const EntryType* type = nullptr;
  if (t.entryTypeId)
    if (auto it = types.find(*t.entryTypeId); it != types.end()) type = &it->second;
  // Phase ids missing from phaseNames are skipped, so phaseNames can be shorter than phaseIds.
  json names = json::array();
  for (const auto& id : t.phaseIds)
    if (auto it = phaseNames.find(id); it != phaseNames.end()) names.push_back(it->second);
  // Without a resolved type, billable falls back to the task's defaultBillable, and paid and
  // productive fall back to true. phaseId is set only when exactly one phase is linked: phaseIds
  // [a] gives a, while [a, b] gives null.
  json j = {{"id", t.id},
            {"name", t.name},
            {"isDefault", t.isDefault},
            {"defaultBillable", t.defaultBillable},
            {"defaultHourlyRateMinor", optional(t.defaultHourlyRateMinor)},
            {"entryTypeId", optional(t.entryTypeId)},
            {"entryTypeName", type ? json(type->name) : json(nullptr)},
            {"entryTypeBillable", type ? type->billable : t.defaultBillable},
            {"entryTypePaid", type ? type->paid : true},
            {"entryTypeProductive", type ? type->productive : true},
            {"phaseIds", t.phaseIds},
            {"phaseId", t.phaseIds.size() == 1 ? json(t.phaseIds[0]) : json(nullptr)},
            {"phaseNames", names},
            {"archivedAt", instantOrNull(t.archivedAt)}};
  if (!showRates) j.erase("defaultHourlyRateMinor");
  return j;
}

json taskAssignmentJson(const TaskAssignment& a, bool showMoney, bool moneyBudget) {
  json j = {{"id", a.id}, {"projectId", a.projectId}, {"phaseId", optional(a.phaseId)},
            {"taskId", a.taskId}, {"billable", a.billable},
            {"hourlyRateMinor", optional(a.hourlyRateMinor)},
            {"budgetAmount", optional(a.budgetAmount)}, {"isActive", a.isActive}};
  // The rate is always removed when money is hidden. The budget is removed only when moneyBudget
  // is set.
  if (!showMoney) {
    j.erase("hourlyRateMinor");
    if (moneyBudget) j.erase("budgetAmount");
  }
  return j;
}

json userAssignmentJson(const UserAssignment& a, bool showRates, bool showCosts) {
  json j = {{"id", a.id}, {"projectId", a.projectId}, {"userId", a.userId},
            {"isProjectManager", a.isProjectManager}, {"useDefaultRates", a.useDefaultRates},
            {"hourlyRateMinor", optional(a.hourlyRateMinor)},
            {"costRateMinor", optional(a.costRateMinor)},
            {"budgetAmount", optional(a.budgetAmount)}, {"isActive", a.isActive}};
  // Rates and costs are hidden independently, so a caller may see the billing rate but not the
  // cost rate. budgetAmount is never removed here.
  if (!showRates) j.erase("hourlyRateMinor");
  if (!showCosts) j.erase("costRateMinor");
  return j;
}

// loggedSeconds is always written as 0 by this function.
json workItemJson(const WorkItem& w) {
  return {{"id", w.id}, {"projectId", w.projectId}, {"phaseId", optional(w.phaseId)},
          {"taskTypeId", optional(w.taskTypeId)}, {"name", w.name}, {"wbsPath", w.wbsPath},
          {"rowNumber", optional(w.rowNumber)},
          {"budgetHoursSeconds", optional(w.budgetHoursSeconds)}, {"loggedSeconds", 0},
          {"archivedAt", instantOrNull(w.archivedAt)}};
}

// Field order here is the key order in the output text.
void writeTimeEntry(JsonWriter& w, const TimeEntry& e) {
  w.beginObject()
      .field("id", e.id)
      .field("userId", e.userId)
      .field("projectId", e.projectId)
      .field("phaseId", e.phaseId)
      .field("taskId", e.taskId)
      .field("workItemId", e.workItemId)
      .field("workItemName", e.workItemName)
      .field("spentDate", e.spentDate)
      .field("hoursSeconds", e.hoursSeconds)
      .field("notes", e.notes)
      .field("billable", e.billable)
      .field("productive", e.productive)
      .field("paid", e.paid)
      .field("isRunning", e.isRunning)
      .instantField("timerStartedAt", e.timerStartedAt)
      .field("startedTime", e.startedTime)
      .field("endedTime", e.endedTime)
      .field("invoiceId", e.invoiceId)
      .instantField("createdAt", e.createdAt)
      .instantField("updatedAt", e.updatedAt)
      .endObject();
}

std::string timeEntryText(const TimeEntry& e) {
  std::string out;
  // 640 bytes is a size estimate for one entry. reserve only avoids early reallocation, so a
  // larger entry still fits.
  out.reserve(640);
  JsonWriter w(out);
  writeTimeEntry(w, e);
  return out;
}

std::string timeEntryListText(const std::vector<TimeEntry>& entries) {
  std::string out;
  // The same per-entry estimate is multiplied by the count, plus 2 bytes for the enclosing
  // brackets.
  out.reserve(entries.size() * 640 + 2);
  JsonWriter w(out);
  w.beginArray();
  for (const auto& e : entries) writeTimeEntry(w, e);
  w.endArray();
  return out;
}

json recentJson(const RecentCombination& r) {
  return {{"projectId", r.projectId}, {"projectName", r.projectName},
          {"phaseId", optional(r.phaseId)}, {"phaseName", optional(r.phaseName)},
          {"taskId", r.taskId}, {"taskName", r.taskName}, {"billable", r.billable}};
}

json favouriteJson(const Favourite& f) {
  // The reason comes from favouriteUnavailableReason and is written as null when that returns
  // nothing.
  const OptString reason = favouriteUnavailableReason(f);
  return {{"id", f.id},
          {"projectId", f.projectId},
          {"projectName", f.projectName},
          {"phaseId", optional(f.phaseId)},
          {"phaseName", optional(f.phaseName)},
          {"taskId", f.taskId},
          {"taskName", f.taskName},
          {"billable", f.billable},
          {"defaultDurationSeconds", optional(f.defaultDurationSeconds)},
          {"notes", optional(f.notes)},
          {"label", f.label},
          {"sortOrder", f.sortOrder},
          {"unavailableReason", optional(reason)}};
}

json scheduleJson(const TargetSchedule& s, bool withId) {
  // seconds is a flat array of 14 values, total then billable for each weekday from Monday. For d
  // = 2 (wed), seconds[4] becomes wedTotalSeconds and seconds[5] becomes wedBillableSeconds.
  static const char* kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
  json j = {{"effectiveFrom", s.effectiveFrom}};
  // The routes write the organisation default without an id and per-person schedules with one.
  if (withId) j["id"] = s.id;
  for (std::size_t d = 0; d < 7; ++d) {
    j[std::string(kDays[d]) + "TotalSeconds"] = s.seconds[d * 2];
    j[std::string(kDays[d]) + "BillableSeconds"] = s.seconds[d * 2 + 1];
  }
  return j;
}

json signedInAppJson(const AuthSession& s) {
  return {{"id", s.id},
          {"client", s.client.value_or("desktop")},
          {"deviceName", optional(s.deviceName)},
          {"createdAt", formatInstant(s.createdAt)},
          {"lastUsedAt", formatInstant(s.lastUsedAt)}};
}

}  // namespace velmora::api
