#pragma once
// A project template: a reusable project structure (default pricing and
// budget, catalog phases in order, activity allocations) that is personal
// to its owner or shared with the organisation. Pure: the definition's
// rules and its stored JSON form.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/manual_project.h"
#include "domain/records.h"

namespace velmora {

constexpr std::size_t kMaxTemplateActivities = 1000;

struct TemplateProject {
  std::string type = "tm";
  std::string billBy = "project";
  OptInt hourlyRateMinor, feeMinor;
  std::string budgetBy = "none";
  OptInt budgetAmount;  // seconds for hour kinds, minor units for fee kinds
  bool budgetIsMonthly = false;
  std::optional<double> overBudgetPct;
  OptString notes;
};

struct TemplatePhase {
  std::string phaseId, name;
  std::int64_t sortOrder = 0;
};

struct TemplateActivity {
  std::string taskId, name;
  OptString phaseId;
  bool billable = true;
  OptInt hourlyRateMinor;
  OptInt budgetAmount;  // seconds for task_hours, minor units for task_fees
};

struct TemplateDefinition {
  TemplateProject project;
  std::vector<TemplatePhase> phases;  // in project order
  std::vector<TemplateActivity> activities;
  bool requireProjectManager = false;
};

struct ProjectTemplate {
  std::string id, orgId, ownerId, name;
  OptString description;
  std::string visibility = "personal";  // personal or shared
  TemplateDefinition definition;
  std::int64_t currentVersion = 1;
  OptInt lastUsedAt;
  std::int64_t createdAt = 0;
  OptInt archivedAt;
};

// Budget kinds a project holds an amount for, and those set per activity.
bool isProjectBudgetKind(const std::string& budgetBy);
bool isActivityBudgetKind(const std::string& budgetBy);

// Amounts the budget kind does not use become null (a project keeps an
// amount only for project kinds, activities only for activity kinds), and
// phases are numbered 0, 1, 2 ... in their order.
void normalise(TemplateDefinition& d);

// Structural rules: phases once each and with distinct names (as projects
// require), activities only on the template's phases and once per phase.
// Paths are relative to the definition ("activities.2.phase_id").
std::optional<RuleBreak> firstBrokenRule(const TemplateDefinition& d);

// Whether the person may see and use the template: shared ones everyone in
// the organisation, personal ones their owner only.
bool visibleTo(const ProjectTemplate& t, const std::string& userId);

// The stored and sent form (`schema_version` 1, snake_case keys).
nlohmann::json definitionJson(const TemplateDefinition& d);
TemplateDefinition definitionFromJson(const nlohmann::json& j);

}  // namespace velmora
