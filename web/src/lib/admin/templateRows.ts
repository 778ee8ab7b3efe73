// The rules for the setup spreadsheets' rows. Each check names the row and
// the column so that a person can fix the file and upload it again; the
// Service checks the rows once more when they are imported.
import { ORG_ROLES, type OrgRole } from "../types";
import { readCsv, type CsvTable } from "./csv";

export const PROJECT_TYPES = ["tm", "fixed", "non_billable"] as const;
export type ProjectType = (typeof PROJECT_TYPES)[number];
export const BILL_BY = ["project", "tasks", "people", "none"] as const;
export type BillBy = (typeof BILL_BY)[number];

export interface ProjectTemplateRow {
  clientName: string;
  projectName: string;
  projectCode: string | null;
  projectType: ProjectType;
  billBy: BillBy;
  hourlyRateMinor: number | null;
}

export interface UserTemplateRow {
  name: string;
  email: string;
  role: OrgRole;
  timezone: string;
  weeklyCapacitySeconds: number;
  hasAccessToAllFutureProjects: boolean;
}

export interface TemplateCheck<Row> {
  rows: Row[];
  errors: string[];
}

export const PROJECT_TEMPLATE = {
  fileName: "velmora-projects-template.csv",
  header: "client_name,project_name,project_code,project_type,bill_by,hourly_rate",
} as const;
export const USER_TEMPLATE = {
  fileName: "velmora-users-template.csv",
  header: "name,email,role,timezone,weekly_capacity_hours,access_all_projects",
} as const;

/** A template file's text: the header line alone, ended the way spreadsheet programs expect. */
export function templateText(template: { header: string }): string {
  return `${template.header}\r\n`;
}

function oneOf<T extends string>(choices: readonly T[], value: string): T | undefined {
  return choices.find((choice) => choice === value.toLowerCase());
}

function requiredColumns(table: CsvTable, names: string[]): string[] {
  return names.filter((name) => !table.headers.includes(name)).map((name) => `Missing required column: ${name}`);
}

/** Reads the table and its fatal problems; returns the problems when the rows cannot be checked. */
function tableOrErrors(text: string, required: string[], noRows: string): CsvTable | string[] {
  const table = readCsv(text);
  // An unreadable file (or only a header) has no rows to check.
  if (table.records.length === 0) return table.errors.length ? table.errors : [noRows];
  const missing = requiredColumns(table, required);
  if (missing.length) return [...table.errors, ...missing];
  return table;
}

export function checkProjectTemplate(text: string): TemplateCheck<ProjectTemplateRow> {
  const table = tableOrErrors(text, ["client_name", "project_name"], "Add at least one project row below the header");
  if (Array.isArray(table)) return { rows: [], errors: table };
  const errors = [...table.errors];
  const rows: ProjectTemplateRow[] = [];
  for (const { row, values } of table.records) {
    const problems: string[] = [];
    const clientName = values.client_name ?? "";
    const projectName = values.project_name ?? "";
    if (!clientName) problems.push("client_name is required");
    if (!projectName) problems.push("project_name is required");
    const projectType = oneOf(PROJECT_TYPES, values.project_type || "fixed");
    if (!projectType) problems.push("project_type must be tm, fixed, or non_billable");
    const billBy = oneOf(BILL_BY, values.bill_by || "project");
    if (!billBy) problems.push("bill_by must be project, tasks, people, or none");
    const listed = problems.length === 0;

    let hourlyRateMinor: number | null = null;
    const rate = values.hourly_rate ?? "";
    if (rate) {
      const amount = Number(rate);
      if (Number.isFinite(amount) && amount >= 0) hourlyRateMinor = Math.round(amount * 100);
      else problems.push("hourly_rate must be a positive number");
    }

    errors.push(...problems.map((problem) => `Row ${row}: ${problem}`));
    if (listed && projectType && billBy) {
      rows.push({ clientName, projectName, projectCode: values.project_code || null, projectType, billBy, hourlyRateMinor });
    }
  }
  return { rows, errors };
}

const EMAIL_SHAPE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** Whether this platform's date formatting accepts the zone name. */
export function isKnownTimeZone(zone: string): boolean {
  if (!zone) return false;
  try {
    new Intl.DateTimeFormat("en-AU", { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

const ACCESS_WORDS: Record<string, boolean> = { "": true, true: true, yes: true, "1": true, false: false, no: false, "0": false };

export function checkUserTemplate(text: string): TemplateCheck<UserTemplateRow> {
  const table = tableOrErrors(text, ["name", "email"], "Add at least one user row below the header");
  if (Array.isArray(table)) return { rows: [], errors: table };
  const errors = [...table.errors];
  const rows: UserTemplateRow[] = [];
  const seenEmails = new Set<string>();
  for (const { row, values } of table.records) {
    const problems: string[] = [];
    const name = values.name ?? "";
    if (!name) problems.push("name is required");
    const email = (values.email ?? "").toLowerCase();
    if (!EMAIL_SHAPE.test(email)) problems.push("enter a valid email");
    else if (seenEmails.has(email)) problems.push("duplicate email");
    else seenEmails.add(email);
    const role = oneOf(ORG_ROLES, values.role || "member");
    if (!role) problems.push("role must be admin, manager, or member");
    const timezone = values.timezone || "UTC";
    if (!isKnownTimeZone(timezone)) problems.push("timezone must be a valid IANA timezone");
    const hours = values.weekly_capacity_hours ? Number(values.weekly_capacity_hours) : 40;
    if (!(Number.isFinite(hours) && hours >= 1 && hours <= 168)) problems.push("weekly_capacity_hours must be between 1 and 168");
    const listed = problems.length === 0;

    const access = ACCESS_WORDS[(values.access_all_projects ?? "").toLowerCase()];
    if (access === undefined) problems.push("access_all_projects must be true or false");

    errors.push(...problems.map((problem) => `Row ${row}: ${problem}`));
    if (listed && role) {
      rows.push({
        name,
        email,
        role,
        timezone,
        weeklyCapacitySeconds: Math.round(hours * 3600),
        hasAccessToAllFutureProjects: access ?? true,
      });
    }
  }
  return { rows, errors };
}
