/*
 * Holds the fixed catalogue of switchable features and their dependencies, and works out which are
 * in effect. resolveFeatures combines the organisation's switches with the catalogue. A feature
 * counts as on unless switched off, and it is in effect only if every feature it depends on is in
 * effect, through any depth. For each catalogue entry it reports the raw switch, the effective
 * result and which direct dependencies block it.
 */
#include "domain/features.h"

#include <functional>

namespace velmora {

const std::vector<FeatureDefinition>& featureCatalogue() {
  // A function-local static built once on first call. resolveFeatures stores pointers into it,
  // which stay valid for the program's lifetime.
  static const std::vector<FeatureDefinition> kCatalogue = {
      {"clients", "Client management", "Commercial", "Use the client portfolio, contacts, and client detail workspace.", {}},
      {"invoices", "Invoice creation", "Commercial", "Create and manage invoices.", {"clients"}},
      {"estimates", "Estimates and proposals", "Commercial", "Create estimates, quotes, and proposals.", {"clients"}},
      {"approvals", "Timesheet approvals", "Time", "Submit, approve, and reject timesheets.", {}},
      {"companion_pet", "Companion pet", "Time", "Show the progress companion and game preferences.", {}},
      {"proposal_branding", "Proposal branding", "Commercial", "Apply organisation branding to proposals.", {"estimates"}},
      {"smartsheet", "Smartsheet integration", "Integrations", "Connect an organisation Smartsheet account.", {}},
      {"my_work_items", "My work items", "Smartsheet", "Use a personal Smartsheet report to find assigned work while logging time. Sheet tracking adds richer linked work-item details.", {}},
      {"smartsheet.sheet_tracking", "Work item sheet tracking", "Smartsheet", "Track work items from Smartsheet sheets.", {"smartsheet"}},
      {"smartsheet.report_tracking", "Report-based work item tracking", "Smartsheet", "Sync work items from organisation Smartsheet row reports into Velmora Time.", {"smartsheet"}},
      {"smartsheet.time_writeback", "Push time to tracked sheets", "Smartsheet", "Write logged time and status back to tracked sheets or reports.", {"smartsheet"}},
      {"smartsheet.outbound_export", "Outbound export", "Smartsheet", "Export Orvane data to Smartsheet.", {"smartsheet"}},
      {"smartsheet.project_register", "Project register", "Smartsheet", "Discover and maintain projects and clients from a Smartsheet register.", {"smartsheet", "clients"}},
      {"time_import", "Time tracking import", "Integrations", "Import time and setup data from another time tracker.", {"clients"}},
      {"finance", "Finance integration", "Integrations", "Connect an accounting or payroll platform.", {}},
      {"finance.invoice_creation", "Create finance invoices", "Finance", "Create invoices in the connected finance platform.", {"finance", "invoices"}},
      {"finance.quote_creation", "Create finance quotes", "Finance", "Create quotes in the connected finance platform.", {"finance", "estimates"}},
      {"finance.timesheet_creation", "Create finance timesheets", "Finance", "Create timesheets in the connected finance platform.", {"finance"}},
      {"hours_targets", "Hours targets", "Time", "Set personal and organisation daily hours targets.", {}},
      {"setup_guide", "Setup guide", "Organisation", "Show the guided organisation setup experience.", {}},
      {"currencies", "Currency management", "Organisation", "Choose the currencies available in money fields and reports.", {}},
      {"project_phases", "Project phases", "Projects", "Organise activities and time into project phases.", {}},
      {"expenses", "Expense tracking", "Commercial", "Record and manage project expenses.", {}},
      {"budgets", "Budgets", "Projects", "Configure and report project, activity, and people budgets.", {}},
      {"budget_warnings", "Budget warnings while logging time", "Projects", "Show budget status and warnings in time-entry flows.", {"budgets"}},
      {"reporting", "Reporting", "Insights", "Use time and commercial reports.", {}},
      {"reporting.work_items", "Work item budget reporting", "Smartsheet", "Compare budgeted and logged hours for work items synced from tracked Smartsheet sheets.", {"reporting", "budgets", "smartsheet.sheet_tracking"}},
  };
  return kCatalogue;
}

// Linear scan of the catalogue; keys compare exactly, with no case folding.
bool isKnownFeature(const std::string& key) {
  for (const auto& d : featureCatalogue())
    if (d.key == key) return true;
  return false;
}

std::map<std::string, FeatureState> resolveFeatures(const std::map<std::string, bool>& switches) {
  // Index by key so dependency lookups do not rescan the catalogue.
  std::map<std::string, const FeatureDefinition*> byKey;
  for (const auto& d : featureCatalogue()) byKey[d.key] = &d;
  const auto switchOf = [&](const std::string& key) {
    auto it = switches.find(key);
    // An absent switch means on, so an empty map enables every feature whose dependencies are also
    // unswitched.
    return it == switches.end() ? true : it->second;
  };

  std::map<std::string, bool> inEffect;
  // Dependencies form a DAG; memoised recursion resolves chains of any depth.
  std::function<bool(const std::string&)> effective = [&](const std::string& key) -> bool {
    if (auto it = inEffect.find(key); it != inEffect.end()) return it->second;
    // Marked off before recursing, so a key reached again through its own dependency chain reads
    // false instead of recursing forever.
    inEffect[key] = false;  // guards against a cycle in the table
    bool on = switchOf(key);
    // A dependency key missing from the catalogue has no entry here: it resolves to its switch
    // alone, defaulting on.
    if (auto d = byKey.find(key); d != byKey.end())
      for (const auto& dep : d->second->dependsOn) on = effective(dep) && on;
    inEffect[key] = on;
    return on;
  };

  std::map<std::string, FeatureState> states;
  for (const auto& d : featureCatalogue()) {
    FeatureState s;
    // The raw switch, which can be on while the feature is still not in effect.
    s.orgEnabled = switchOf(d.key);
    s.enabled = effective(d.key);
    // Lists only direct dependencies. If smartsheet is switched off, reporting.work_items is
    // blocked by smartsheet.sheet_tracking, not by smartsheet itself.
    for (const auto& dep : d.dependsOn)
      if (!effective(dep)) s.blockedBy.push_back(dep);
    states[d.key] = std::move(s);
  }
  return states;
}

}  // namespace velmora
