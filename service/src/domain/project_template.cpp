/*
 * Handles project templates: tidying a definition, checking its phase and activity rules, deciding
 * who can see it, and converting it to and from JSON. normalise clears budget amounts that the
 * chosen budget kind does not use, and renumbers the phases. firstBrokenRule reports the first
 * duplicate or dangling reference with its field path. definitionJson writes the stored form, and
 * definitionFromJson reads that form back, filling defaults for optional keys.
 */
#include "domain/project_template.h"

#include <set>

#include "util/fold.h"

namespace velmora {

namespace {

// Missing optionals are written as JSON null rather than omitted.
nlohmann::json opt(const OptInt& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }
nlohmann::json opt(const OptString& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }

// Anything but an integer JSON number, floats and strings included, reads as absent.
OptInt optInt(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

OptString optText(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

bool isProjectBudgetKind(const std::string& b) { return b == "project_hours" || b == "project_fees"; }
bool isActivityBudgetKind(const std::string& b) { return b == "task_hours" || b == "task_fees"; }

void normalise(TemplateDefinition& d) {
  // A project amount survives only with a project-level budget kind.
  if (!isProjectBudgetKind(d.project.budgetBy)) d.project.budgetAmount.reset();
  const bool perActivity = isActivityBudgetKind(d.project.budgetBy);
  for (auto& a : d.activities)
    if (!perActivity) a.budgetAmount.reset();
  // Sort order always follows vector position, 0 upward, whatever was stored.
  for (std::size_t i = 0; i < d.phases.size(); ++i) d.phases[i].sortOrder = static_cast<std::int64_t>(i);
}

std::optional<RuleBreak> firstBrokenRule(const TemplateDefinition& d) {
  if (d.phases.size() > kMaxPhasesPerProject) return RuleBreak{"phases", "a project can have at most 100 phases"};
  std::set<std::string> ids, names;
  for (std::size_t i = 0; i < d.phases.size(); ++i) {
    const std::string at = "phases." + std::to_string(i) + ".phase_id";
    // Both phase errors point at phase_id, including the duplicate-name one.
    if (!ids.insert(d.phases[i].phaseId).second) return RuleBreak{at, "each phase can be in a template once"};
    if (!names.insert(foldName(d.phases[i].name)).second)
      return RuleBreak{at, "Phase names must be unique. “" + d.phases[i].name + "” is repeated."};
  }
  std::set<std::pair<std::string, std::string>> combos;
  for (std::size_t i = 0; i < d.activities.size(); ++i) {
    const auto& a = d.activities[i];
    const std::string at = "activities." + std::to_string(i) + ".";
    // Relies on `ids` being complete from the loop above, so phases must be checked before
    // activities.
    if (a.phaseId && !ids.count(*a.phaseId))
      return RuleBreak{at + "phase_id", "the activity's phase is not one of the template's phases"};
    // An activity with no phase is keyed by an empty phase id, so the same task twice without a
    // phase counts as a duplicate.
    if (!combos.insert({a.taskId, a.phaseId.value_or("")}).second)
      return RuleBreak{at + "task_id", "This activity has already been added to the selected phase."};
  }
  return std::nullopt;
}

bool visibleTo(const ProjectTemplate& t, const std::string& userId) {
  return t.visibility == "shared" || t.ownerId == userId;
}

nlohmann::json definitionJson(const TemplateDefinition& d) {
  const auto& p = d.project;
  nlohmann::json phases = nlohmann::json::array();
  for (const auto& ph : d.phases)
    phases.push_back({{"phase_id", ph.phaseId}, {"name", ph.name}, {"sort_order", ph.sortOrder}});
  nlohmann::json activities = nlohmann::json::array();
  for (const auto& a : d.activities)
    activities.push_back({{"task_id", a.taskId},
                          {"name", a.name},
                          {"phase_id", opt(a.phaseId)},
                          {"billable", a.billable},
                          {"hourly_rate_minor", opt(a.hourlyRateMinor)},
                          {"budget_amount", opt(a.budgetAmount)}});
  // Writes schema_version 1; definitionFromJson does not read it back.
  return {{"schema_version", 1},
          {"project",
           {{"type", p.type},
            {"bill_by", p.billBy},
            {"hourly_rate_minor", opt(p.hourlyRateMinor)},
            {"fee_minor", opt(p.feeMinor)},
            {"budget_by", p.budgetBy},
            {"budget_amount", opt(p.budgetAmount)},
            {"budget_is_monthly", p.budgetIsMonthly},
            {"over_budget_pct", p.overBudgetPct ? nlohmann::json(*p.overBudgetPct) : nlohmann::json(nullptr)},
            {"notes", opt(p.notes)}}},
          {"phases", phases},
          {"activities", activities},
          {"require_project_manager", d.requireProjectManager}};
}

// Missing "project", "phases" or "activities", or a phase without its three fields, makes `at`
// throw. Other keys fall back to the defaults given.
TemplateDefinition definitionFromJson(const nlohmann::json& j) {
  TemplateDefinition d;
  const auto& p = j.at("project");
  d.project.type = p.value("type", "tm");
  d.project.billBy = p.value("bill_by", "project");
  d.project.hourlyRateMinor = optInt(p, "hourly_rate_minor");
  d.project.feeMinor = optInt(p, "fee_minor");
  d.project.budgetBy = p.value("budget_by", "none");
  d.project.budgetAmount = optInt(p, "budget_amount");
  d.project.budgetIsMonthly = p.value("budget_is_monthly", false);
  // Unlike the integer fields, any JSON number is accepted here.
  if (const auto it = p.find("over_budget_pct"); it != p.end() && it->is_number())
    d.project.overBudgetPct = it->get<double>();
  d.project.notes = optText(p, "notes");
  // Sort orders are read as stored; normalise renumbers them.
  for (const auto& ph : j.at("phases"))
    d.phases.push_back({ph.at("phase_id").get<std::string>(), ph.at("name").get<std::string>(),
                        ph.at("sort_order").get<std::int64_t>()});
  for (const auto& a : j.at("activities")) {
    TemplateActivity t;
    t.taskId = a.at("task_id").get<std::string>();
    t.name = a.value("name", "");
    t.phaseId = optText(a, "phase_id");
    t.billable = a.value("billable", true);
    t.hourlyRateMinor = optInt(a, "hourly_rate_minor");
    t.budgetAmount = optInt(a, "budget_amount");
    d.activities.push_back(std::move(t));
  }
  d.requireProjectManager = j.value("require_project_manager", false);
  return d;
}

}  // namespace velmora
