// The workspace features an organisation can switch. The Service holds the
// same keys, labels, categories, descriptions and dependencies.

export interface FeatureDefinition {
  key: string;
  label: string;
  category: string;
  description: string;
  dependsOn: readonly string[];
}

export const FEATURE_CATALOGUE: readonly FeatureDefinition[] = [
  { key: "clients", label: "Client management", category: "Commercial", description: "Use the client portfolio, contacts, and client detail workspace.", dependsOn: [] },
  { key: "invoices", label: "Invoice creation", category: "Commercial", description: "Create and manage invoices.", dependsOn: ["clients"] },
  { key: "estimates", label: "Estimates and proposals", category: "Commercial", description: "Create estimates, quotes, and proposals.", dependsOn: ["clients"] },
  { key: "approvals", label: "Timesheet approvals", category: "Time", description: "Submit, approve, and reject timesheets.", dependsOn: [] },
  { key: "companion_pet", label: "Companion pet", category: "Time", description: "Show the progress companion and game preferences.", dependsOn: [] },
  { key: "proposal_branding", label: "Proposal branding", category: "Commercial", description: "Apply organisation branding to proposals.", dependsOn: ["estimates"] },
  { key: "smartsheet", label: "Smartsheet integration", category: "Integrations", description: "Connect an organisation Smartsheet account.", dependsOn: [] },
  { key: "my_work_items", label: "My work items", category: "Smartsheet", description: "Use a personal Smartsheet report to find assigned work while logging time. Sheet tracking adds richer linked work-item details.", dependsOn: [] },
  { key: "smartsheet.sheet_tracking", label: "Work item sheet tracking", category: "Smartsheet", description: "Track work items from Smartsheet sheets.", dependsOn: ["smartsheet"] },
  { key: "smartsheet.report_tracking", label: "Report-based work item tracking", category: "Smartsheet", description: "Sync work items from organisation Smartsheet row reports into Velmora Time.", dependsOn: ["smartsheet"] },
  { key: "smartsheet.time_writeback", label: "Push time to tracked sheets", category: "Smartsheet", description: "Write logged time and status back to tracked sheets or reports.", dependsOn: ["smartsheet"] },
  { key: "smartsheet.outbound_export", label: "Outbound export", category: "Smartsheet", description: "Export Orvane data to Smartsheet.", dependsOn: ["smartsheet"] },
  { key: "smartsheet.project_register", label: "Project register", category: "Smartsheet", description: "Discover and maintain projects and clients from a Smartsheet register.", dependsOn: ["smartsheet", "clients"] },
  { key: "time_import", label: "Time tracking import", category: "Integrations", description: "Import time and setup data from another time tracker.", dependsOn: ["clients"] },
  { key: "finance", label: "Finance integration", category: "Integrations", description: "Connect an accounting or payroll platform.", dependsOn: [] },
  { key: "finance.invoice_creation", label: "Create finance invoices", category: "Finance", description: "Create invoices in the connected finance platform.", dependsOn: ["finance", "invoices"] },
  { key: "finance.quote_creation", label: "Create finance quotes", category: "Finance", description: "Create quotes in the connected finance platform.", dependsOn: ["finance", "estimates"] },
  { key: "finance.timesheet_creation", label: "Create finance timesheets", category: "Finance", description: "Create timesheets in the connected finance platform.", dependsOn: ["finance"] },
  { key: "hours_targets", label: "Hours targets", category: "Time", description: "Set personal and organisation daily hours targets.", dependsOn: [] },
  { key: "setup_guide", label: "Setup guide", category: "Organisation", description: "Show the guided organisation setup experience.", dependsOn: [] },
  { key: "currencies", label: "Currency management", category: "Organisation", description: "Choose the currencies available in money fields and reports.", dependsOn: [] },
  { key: "project_phases", label: "Project phases", category: "Projects", description: "Organise activities and time into project phases.", dependsOn: [] },
  { key: "expenses", label: "Expense tracking", category: "Commercial", description: "Record and manage project expenses.", dependsOn: [] },
  { key: "budgets", label: "Budgets", category: "Projects", description: "Configure and report project, activity, and people budgets.", dependsOn: [] },
  { key: "budget_warnings", label: "Budget warnings while logging time", category: "Projects", description: "Show budget status and warnings in time-entry flows.", dependsOn: ["budgets"] },
  { key: "reporting", label: "Reporting", category: "Insights", description: "Use time and commercial reports.", dependsOn: [] },
  { key: "reporting.work_items", label: "Work item budget reporting", category: "Smartsheet", description: "Compare budgeted and logged hours for work items synced from tracked Smartsheet sheets.", dependsOn: ["reporting", "budgets", "smartsheet.sheet_tracking"] },
];

export type FeatureKey = (typeof FEATURE_CATALOGUE)[number]["key"];

export function featureLabel(key: string): string {
  return FEATURE_CATALOGUE.find((feature) => feature.key === key)?.label ?? key;
}
