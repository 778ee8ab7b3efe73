// The project details editor's form: what it starts from and the two bodies
// it saves (rates only, or every detail). Pure.
import { minorAsAmountText, moneyToMinor } from "./amounts";
import type { ProjectUpdate } from "./dashboardApi";
import type { BillBy, Project, ProjectType } from "./project";

export interface DetailsForm {
  name: string;
  code: string;
  type: ProjectType;
  billBy: BillBy;
  hourlyRate: string;
  fee: string;
  startsOn: string;
  endsOn: string;
  notes: string;
  currency: string;
}

export interface CurrencySetup {
  /** The organisation manages currencies and has active ones. */
  managed: boolean;
  active: string[];
  defaultCurrency: string;
}

/** The currency the field starts on; one no longer active gives way to the default or the first active one. */
export function initialCurrency(project: Pick<Project, "currencyOverride" | "effectiveCurrency">, setup: CurrencySetup): string {
  if (!setup.managed) return "";
  const current = (project.currencyOverride ?? project.effectiveCurrency ?? "").toUpperCase();
  if (current && setup.active.includes(current)) return current;
  const fallback = setup.defaultCurrency.toUpperCase();
  return setup.active.includes(fallback) ? fallback : (setup.active[0] ?? "");
}

export function detailsFormOf(project: Project, setup: CurrencySetup): DetailsForm {
  return {
    name: project.name,
    code: project.code ?? "",
    type: project.type,
    billBy: project.billBy,
    hourlyRate: minorAsAmountText(project.hourlyRateMinor),
    fee: minorAsAmountText(project.feeMinor),
    startsOn: project.startsOn ?? "",
    endsOn: project.endsOn ?? "",
    notes: project.notes ?? "",
    currency: initialCurrency(project, setup),
  };
}

export type SaveBody = { ok: true; body: ProjectUpdate } | { ok: false; error: string };

const blankAsNull = (text: string): string | null => (text.trim() === "" ? null : text.trim());

function rates(form: DetailsForm): SaveBody {
  const hourly = moneyToMinor(form.hourlyRate);
  if (hourly === undefined) return { ok: false, error: "Enter a valid project hourly rate." };
  const fee = moneyToMinor(form.fee);
  if (fee === undefined) return { ok: false, error: "Enter a valid fixed fee." };
  return { ok: true, body: { hourly_rate_minor: hourly, fee_minor: fee } };
}

/** What a project manager who is not an admin or manager saves: the two rate fields. */
export function ratesBody(form: DetailsForm): SaveBody {
  return rates(form);
}

/** The currency override to save: none when the choice is what is in force anyway. */
export function currencyOverrideOf(chosen: string, project: Pick<Project, "currencyOverride" | "effectiveCurrency">): string | null {
  const code = chosen.trim().toUpperCase();
  if (code === "") return null;
  if (!project.currencyOverride && code === (project.effectiveCurrency ?? "").toUpperCase()) return null;
  return code;
}

/** Every detail, for admins and managers. */
export function detailsBody(form: DetailsForm, project: Project, setup: CurrencySetup): SaveBody {
  if (form.name.trim() === "") return { ok: false, error: "Project name required" };
  const money = rates(form);
  if (!money.ok) return money;
  const body: ProjectUpdate = {
    name: form.name.trim(),
    code: blankAsNull(form.code),
    type: form.type,
    bill_by: form.billBy,
    ...money.body,
    starts_on: blankAsNull(form.startsOn),
    ends_on: blankAsNull(form.endsOn),
    notes: blankAsNull(form.notes),
  };
  if (setup.managed) body.currency_override = currencyOverrideOf(form.currency, project);
  return { ok: true, body };
}
