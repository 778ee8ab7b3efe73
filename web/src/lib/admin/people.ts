// Rules of the People page: who sees and may do what, the list filters, and
// the bodies the add and edit dialogs send.
import type { OrgRole } from "../types";
import { readRateMinor, readWeeklyCapacitySeconds } from "./amounts";
import type { Member, MemberPatch, MemberStatus, NewMemberBody } from "./membersApi";

export const STATUS_FILTERS = ["all", "active", "inactive"] as const;
export type StatusFilter = (typeof STATUS_FILTERS)[number];
export const STATUS_FILTER_LABELS: Record<StatusFilter, string> = { all: "All statuses", active: "Active", inactive: "Inactive" };

export const ROLE_FILTERS = ["all", "admin", "manager", "member"] as const;
export type RoleFilter = (typeof ROLE_FILTERS)[number];
export const ROLE_FILTER_LABELS: Record<RoleFilter, string> = { all: "All roles", admin: "Admin", manager: "Manager", member: "Member" };

export const ROLE_DESCRIPTIONS: Record<OrgRole, string> = {
  member: "Can track their own work. By default, they only see projects they are assigned to.",
  manager:
    "Can access every project and financials, and manage existing people, projects, clients, invoices, expenses, and timesheet approvals.",
  admin:
    "Full organisation access: everything a manager can do, plus adding people, setup and imports, and organisation settings.",
};

export const ADMIN_ONLY_HINTS = {
  role: "Only an admin can change a person’s role.",
  status: "Only an admin can activate or deactivate a person.",
  contractor: "Only an admin can change contractor status.",
} as const;

export interface PeopleViewer {
  /** Bill and cost rates and the Actions column. */
  seesRates: boolean;
  canAddPeople: boolean;
  /** Role, status and contractor changes, and reactivation. */
  canChangeAccess: boolean;
}

export function peopleViewer(role: OrgRole | undefined): PeopleViewer {
  const admin = role === "admin";
  return { seesRates: role === "admin" || role === "manager", canAddPeople: admin, canChangeAccess: admin };
}

/** The status sent with the list call; "all" sends none. */
export function statusQuery(filter: StatusFilter): MemberStatus | undefined {
  return filter === "all" ? undefined : filter;
}

export function filterMembers(members: readonly Member[], query: string, role: RoleFilter): Member[] {
  const needle = query.trim().toLowerCase();
  return members.filter(
    (m) => (role === "all" || m.role === role) && `${m.name} ${m.email ?? ""}`.toLowerCase().includes(needle),
  );
}

export function resultCountText(count: number): string {
  return `${count} ${count === 1 ? "result" : "results"}`;
}

export interface AddMemberForm {
  name: string;
  email: string;
  role: OrgRole;
  timezone: string;
  capacityHours: string;
  billRate: string;
  costRate: string;
  allProjects: boolean;
  contractor: boolean;
}

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The body to send, or the first problem in the order the form lists them. */
export function addMemberBody(form: AddMemberForm): { body: NewMemberBody } | { error: string } {
  const name = form.name.trim();
  const email = form.email.trim();
  if (name === "") return { error: "Name is required" };
  if (!EMAIL.test(email)) return { error: "Enter a valid email address" };
  const capacity = readWeeklyCapacitySeconds(form.capacityHours);
  if (capacity === undefined) return { error: "Weekly capacity must be between 1 and 168 hours" };
  const rates = readRates(form.billRate, form.costRate);
  if ("error" in rates) return rates;
  return {
    body: {
      name,
      email,
      role: form.role,
      timezone: form.timezone,
      weekly_capacity_seconds: capacity,
      is_contractor: form.contractor,
      default_billable_rate_minor: rates.bill,
      cost_rate_minor: rates.cost,
      has_access_to_all_future_projects: form.role === "member" && form.allProjects,
    },
  };
}

function readRates(billText: string, costText: string): { bill: number | null; cost: number | null } | { error: string } {
  const bill = readRateMinor(billText);
  if ("invalid" in bill) return { error: "Enter a non-negative bill rate." };
  const cost = readRateMinor(costText);
  if ("invalid" in cost) return { error: "Enter a non-negative cost rate." };
  return { bill: bill.value, cost: cost.value };
}

export interface EditMemberForm {
  billRate: string;
  costRate: string;
  role: OrgRole;
  status: MemberStatus;
  contractor: boolean;
}

/** The PATCH body: rates for every editor, access fields only from an admin. */
export function memberPatch(form: EditMemberForm, viewer: PeopleViewer): { patch: MemberPatch } | { error: string } {
  const rates = readRates(form.billRate, form.costRate);
  if ("error" in rates) return rates;
  const patch: MemberPatch = { default_billable_rate_minor: rates.bill, cost_rate_minor: rates.cost };
  if (viewer.canChangeAccess) {
    patch.role = form.role;
    patch.status = form.status;
    patch.is_contractor = form.contractor;
  }
  return { patch };
}

/** "Bill rate (AUD/hr)", or "Bill rate per hour" when no currency is known. */
export function rateLabel(name: string, currency: string | undefined): string {
  return currency ? `${name} (${currency}/hr)` : `${name} per hour`;
}

type IntlWithValues = typeof Intl & { supportedValuesOf?: (key: "timeZone") => string[] };

/** The zones a person can be given, always including `current` and UTC. */
export function timezoneChoices(current: string): string[] {
  let zones: string[];
  try {
    zones = (Intl as IntlWithValues).supportedValuesOf?.("timeZone") ?? [];
  } catch {
    zones = [];
  }
  return [...new Set([current, "UTC", ...zones])].filter(Boolean).sort();
}

/** The browser's time zone, else UTC. */
export function browserTimezone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}
