// The New project wizard's checks, in the order people fix them: the first
// failure is the one shown. Only fields the current choices use are checked
// (a rate typed before switching to a fixed fee is not sent, so not judged).
import { hoursToSeconds, moneyToMinor } from "./amounts";
import { isPercent, percentValue } from "./percent";
import { isProjectLevelBudget } from "./labels";
import { MAX_PHASES, normalisedPhaseName, phaseDisplayName, type PhaseDraft, type ProjectDraft } from "./wizardDrafts";

export interface WizardFeatures {
  clients: boolean;
  budgets: boolean;
}

type Amount = number | null | undefined;

/** Blank, or a number of 0 or more. */
const isOptionalAmount = (amount: Amount) => amount !== undefined;
/** A number of 0 or more. */
const isRequiredAmount = (amount: Amount): amount is number => typeof amount === "number";

function projectBudgetAmount(draft: ProjectDraft): Amount {
  return draft.budgetBy === "project_hours" ? hoursToSeconds(draft.budgetAmount) : moneyToMinor(draft.budgetAmount);
}

export function validateProjectDraft(draft: ProjectDraft, features: WizardFeatures): string | undefined {
  if (draft.name.trim() === "") return "Project name required.";
  if (features.clients && draft.clientId === "" && draft.newClientName.trim() === "") return "Select or name a client.";
  if (draft.type === "tm" && draft.billBy === "project" && !isOptionalAmount(moneyToMinor(draft.hourlyRate))) {
    return "Enter a valid project hourly rate.";
  }
  if (draft.type === "fixed" && !isOptionalAmount(moneyToMinor(draft.fixedFee))) return "Enter a valid fixed fee.";
  if (features.budgets && draft.budgetBy !== "none") {
    if (isProjectLevelBudget(draft.budgetBy) && !isOptionalAmount(projectBudgetAmount(draft))) return "Enter a valid project budget.";
    const alert = percentValue(draft.overBudgetPct);
    if (alert !== null && !isPercent(alert)) return "The project budget alert must be between 0 and 100%.";
  }
  return undefined;
}

const CURRENCY_CODE = /^[A-Z]{3}$/;

function phaseProblem(draft: PhaseDraft, position: number, earlierNames: Set<string>, currency: string, budgets: boolean): string | undefined {
  const label = phaseDisplayName(draft, position);
  if (draft.name.trim() === "") return `${label} needs a name.`;
  const normalised = normalisedPhaseName(draft.name);
  if (earlierNames.has(normalised)) return `Phase names must be unique. “${draft.name.trim()}” is repeated.`;
  earlierNames.add(normalised);
  if (draft.effectiveFrom === "") return `${label} needs a commercial effective date.`;
  if (draft.pricingModel === "time_and_materials") {
    const rate = moneyToMinor(draft.hourlyRate);
    if (draft.billBy === "project" && !isRequiredAmount(rate)) return `${label} needs a valid phase hourly rate.`;
    if (draft.billBy !== "project" && !isOptionalAmount(rate)) return `${label} has an invalid hourly rate.`;
  } else if (!isRequiredAmount(moneyToMinor(draft.fixedFee))) {
    return `${label} needs a valid fixed fee.`;
  }
  if (budgets && draft.hasBudget) {
    const amount = draft.budgetMeasure === "effort_hours" ? hoursToSeconds(draft.budgetAmount) : moneyToMinor(draft.budgetAmount);
    if (!isRequiredAmount(amount)) return `${label} needs a valid internal budget.`;
    if (!isPercent(percentValue(draft.budgetWarningPercent))) return `${label} budget alert must be between 0 and 100%.`;
    if (draft.budgetEffectiveFrom === "") return `${label} needs a budget effective date.`;
    if (draft.budgetMeasure !== "effort_hours" && !CURRENCY_CODE.test(currency)) {
      return `${label} needs a valid three-letter budget currency.`;
    }
  }
  return undefined;
}

export function validatePhaseDrafts(drafts: readonly PhaseDraft[], currency: string, features: Pick<WizardFeatures, "budgets">): string | undefined {
  if (drafts.length > MAX_PHASES) return `A project can have at most ${MAX_PHASES} phases.`;
  const seen = new Set<string>();
  for (const [index, draft] of drafts.entries()) {
    const problem = phaseProblem(draft, index + 1, seen, currency, features.budgets);
    if (problem) return problem;
  }
  return undefined;
}
