#include "api/feature_routes.h"

namespace velmora::api {

const std::vector<FeatureRoute>& featureRoutes() {
  static const std::vector<FeatureRoute> kRoutes = {
      {"GET", "/approvals", "approvals"},
      {"POST", "/approvals/weeks/:weekStart/submit", "approvals"},
      {"POST", "/approvals/:id/approve", "approvals"},
      {"POST", "/approvals/:id/reject", "approvals"},
      {"GET", "/clients/summary", "clients"},
      {"GET", "/clients", "clients"},
      {"POST", "/clients", "clients"},
      {"PATCH", "/clients/:id", "clients"},
      {"GET", "/clients/:id/dashboard", "clients"},
      {"GET", "/clients/:id/contacts", "clients"},
      {"POST", "/clients/:id/contacts", "clients"},
      {"PATCH", "/clients/contacts/:contactId", "clients"},
      {"DELETE", "/clients/contacts/:contactId", "clients"},
      {"PATCH", "/clients/contacts/:contactId/commercial-access", "clients"},
      // The customer's sessionless link routes check the same switch
      // themselves, for the organisation the link belongs to.
      {"POST", "/clients/:clientId/authorisation-requests", "clients"},
      {"POST", "/clients/:clientId/authorisation-requests/:requestId/revisions", "clients"},
      {"POST", "/clients/:clientId/authorisation-requests/:requestId/send", "clients"},
      {"POST", "/clients/:clientId/authorisation-requests/:requestId/withdraw", "clients"},
      // Phase budgets are budgets; the scopes they belong to are read
      // whatever the switches say (a project without them has none).
      {"POST", "/clients/:clientId/internal-budgets", "budgets"},
      // Budget status also feeds the project dashboard, so it follows budgets
      // rather than the entry forms' warnings switch.
      {"GET", "/projects/:id/budget-status", "budgets"},
      {"GET", "/projects/:id/invoice-plans", "invoices"},
      {"PUT", "/clients/:clientId/commercial-scopes/:scopeId/invoice-plan", "invoices"},
      {"PATCH", "/clients/:clientId/commercial-invoice-components/:componentId", "invoices"},
      {"GET", "/me/game-prefs", "companion_pet"},
      {"PUT", "/me/game-prefs", "companion_pet"},
      // Targets keep counting for progress and review while the switch is
      // off; only editing them is switched off.
      {"POST", "/members/:id/daily-targets", "hours_targets"},
      {"PATCH", "/members/:id/daily-targets/:targetId", "hours_targets"},
      {"DELETE", "/members/:id/daily-targets/:targetId", "hours_targets"},
      {"PUT", "/orgs/me/daily-target-defaults", "hours_targets"},
      {"POST", "/orgs/me/daily-target-defaults/apply", "hours_targets"},
      {"PUT", "/orgs/me/currencies", "currencies"},
      // The entry forms read /phases whatever the switch says (projects that
      // already have phases keep them); the catalogue is the phases page's.
      {"GET", "/phases/catalog", "project_phases"},
      {"POST", "/phases", "project_phases"},
      {"POST", "/phases/reorder", "project_phases"},
      {"PATCH", "/phases/:id", "project_phases"},
      {"DELETE", "/phases/:id", "project_phases"},
      {"POST", "/phases/:id/unarchive", "project_phases"},
      {"POST", "/projects/:id/phases", "project_phases"},
      {"POST", "/projects/:id/phases/reorder", "project_phases"},
      {"POST", "/projects/:id/phases/:phaseId", "project_phases"},
      {"DELETE", "/projects/:id/phases/:phaseId", "project_phases"},
      {"GET", "/smartsheet/my-work-report/items", "my_work_items"},
      {"GET", "/work-items", "smartsheet.sheet_tracking"},
      {"GET", "/track/resolve", "smartsheet.sheet_tracking"},
      {"POST", "/track/timer/start", "smartsheet.sheet_tracking"},
      {"POST", "/track/log", "smartsheet.sheet_tracking"},
  };
  return kRoutes;
}

std::optional<std::string> featureOwning(const std::string& method, const std::string& pattern) {
  for (const auto& r : featureRoutes())
    if (method == r.method && pattern == r.pattern) return std::string(r.feature);
  return std::nullopt;
}

}  // namespace velmora::api
