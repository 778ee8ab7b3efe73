// Which dashboard tabs exist for the organisation's switches, and their labels.

export const DASHBOARD_TABS = ["overview", "time", "budget", "team", "work", "invoices", "smartsheet"] as const;
export type DashboardTab = (typeof DASHBOARD_TABS)[number];

export const SMARTSHEET_FEATURES = ["smartsheet.sheet_tracking", "smartsheet.report_tracking", "smartsheet.project_register"] as const;

export interface TabDefinition {
  id: DashboardTab;
  label: string;
}

/** The tabs shown, in order, for the switches in force. */
export function visibleTabs(enabled: (feature: string) => boolean, phasesAvailable: boolean): TabDefinition[] {
  const budgets = enabled("budgets");
  const invoices = enabled("invoices");
  const tabs: TabDefinition[] = [
    { id: "overview", label: "Overview" },
    { id: "time", label: "Time" },
  ];
  if (budgets || invoices) tabs.push({ id: "budget", label: !budgets ? "Billing setup" : !invoices ? "Budget" : "Budget & billing" });
  tabs.push({ id: "team", label: "Team" }, { id: "work", label: phasesAvailable ? "Phases & activities" : "Activities" });
  if (invoices || enabled("expenses")) tabs.push({ id: "invoices", label: "Invoices & expenses" });
  if (SMARTSHEET_FEATURES.some((feature) => enabled(feature))) tabs.push({ id: "smartsheet", label: "Smartsheet" });
  return tabs;
}

/** The tab a `section` query value selects; unknown or hidden ones fall back to the overview. */
export function selectedTab(section: string | null, tabs: readonly TabDefinition[]): DashboardTab {
  return tabs.find((tab) => tab.id === section)?.id ?? "overview";
}
