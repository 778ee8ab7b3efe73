import { percentValue } from "./percent";
import { dialogCurrency } from "./dialogCurrency";
import { localMidnightInstant, manualProjectBody, type BodyContext } from "./manualProjectBody";
import {
  catalogPhaseRefusal,
  emptyProjectDraft,
  moveDraft,
  newPhaseDraft,
  offeredCatalogPhases,
  reorderAnnouncement,
  withPhaseBillBy,
  withPricingModel,
  type PhaseDraft,
  type ProjectDraft,
} from "./wizardDrafts";
import { phaseReviewRows, projectReviewRows } from "./wizardReview";
import { validatePhaseDrafts, validateProjectDraft } from "./wizardValidation";

const TODAY = "2026-03-02";
const ALL_ON = { clients: true, budgets: true };

function project(overrides: Partial<ProjectDraft> = {}): ProjectDraft {
  return { ...emptyProjectDraft(), name: "Website", clientId: "c1", ...overrides };
}

function phase(name: string, overrides: Partial<PhaseDraft> = {}): PhaseDraft {
  return { ...newPhaseDraft(`local-${name}`, TODAY), name, hourlyRate: "150", ...overrides };
}

describe("project step validation, first failure wins", () => {
  test.each<[string, Partial<ProjectDraft>, string | undefined]>([
    ["a valid project", {}, undefined],
    ["every field wrong: the name first", { name: "  ", clientId: "", hourlyRate: "x", budgetBy: "project_hours", budgetAmount: "x", overBudgetPct: "200" }, "Project name required."],
    ["no client chosen or named", { clientId: "", newClientName: " ", hourlyRate: "x" }, "Select or name a client."],
    ["a new client name is enough", { clientId: "", newClientName: "Acme" }, undefined],
    ["bad rate before bad budget", { hourlyRate: "-5", budgetBy: "project_fees", budgetAmount: "x" }, "Enter a valid project hourly rate."],
    ["a blank rate is allowed", { hourlyRate: "" }, undefined],
    ["a rate not used by activity rates is not judged", { billBy: "tasks", hourlyRate: "x" }, undefined],
    ["bad fee", { type: "fixed", fixedFee: "1,23" }, "Enter a valid fixed fee."],
    ["bad project budget", { budgetBy: "project_hours", budgetAmount: "ten" }, "Enter a valid project budget."],
    ["no amount for an activity budget", { budgetBy: "task_hours", budgetAmount: "ten" }, undefined],
    ["alert above 100", { budgetBy: "project_hours", budgetAmount: "10", overBudgetPct: "100.5" }, "The project budget alert must be between 0 and 100%."],
    ["alert of 0 and 100 are fine", { budgetBy: "project_hours", overBudgetPct: "100" }, undefined],
    ["alert without a budget is not judged", { overBudgetPct: "500" }, undefined],
  ])("%s", (_case, overrides, message) => {
    expect(validateProjectDraft(project(overrides), ALL_ON)).toBe(message);
  });

  test("without client management no client is needed, and with budgets off the budget is not judged", () => {
    const draft = project({ clientId: "", budgetBy: "project_hours", budgetAmount: "x" });
    expect(validateProjectDraft(draft, { clients: false, budgets: false })).toBeUndefined();
    expect(validateProjectDraft(draft, { clients: false, budgets: true })).toBe("Enter a valid project budget.");
  });
});

describe("phase validation, first failure wins", () => {
  test.each<[string, PhaseDraft[], string | undefined]>([
    ["valid phases", [phase("Discovery"), { ...withPricingModel(phase("Build"), "fixed_fee"), fixedFee: "900" }, phase("Run", { fixedFee: "" })], undefined],
    ["an unnamed phase is called by its position", [phase("Discovery"), phase("  ", { hourlyRate: "x" })], "Phase 2 needs a name."],
    ["names repeat after trimming, NFKC and case", [phase("Design"), phase("ＤＥＳＩＧＮ ")], "Phase names must be unique. “ＤＥＳＩＧＮ” is repeated."],
    ["effective date", [phase("Discovery", { effectiveFrom: "" })], "Discovery needs a commercial effective date."],
    ["phase rate required", [phase("Discovery", { hourlyRate: "" })], "Discovery needs a valid phase hourly rate."],
    ["rate not billed by phase but unreadable", [phase("Discovery", { billBy: "tasks", hourlyRate: "x" })], "Discovery has an invalid hourly rate."],
    ["activity rates need no rate", [withPhaseBillBy(phase("Discovery"), "tasks")], undefined],
    ["fixed fee required", [withPricingModel(phase("Build"), "fixed_fee")], "Build needs a valid fixed fee."],
    ["budget amount", [phase("Discovery", { hasBudget: true, budgetAmount: "" })], "Discovery needs a valid internal budget."],
    ["budget alert", [phase("Discovery", { hasBudget: true, budgetAmount: "40", budgetWarningPercent: "101" })], "Discovery budget alert must be between 0 and 100%."],
    ["blank budget alert", [phase("Discovery", { hasBudget: true, budgetAmount: "40", budgetWarningPercent: "" })], "Discovery budget alert must be between 0 and 100%."],
    ["budget date", [phase("Discovery", { hasBudget: true, budgetAmount: "40", budgetEffectiveFrom: "" })], "Discovery needs a budget effective date."],
    ["the first faulty phase is the one named", [phase("A", { hourlyRate: "" }), phase("B", { effectiveFrom: "" })], "A needs a valid phase hourly rate."],
  ])("%s", (_case, drafts, message) => {
    expect(validatePhaseDrafts(drafts, "AUD", { budgets: true })).toBe(message);
  });

  test("more than 100 phases is refused before any phase is judged", () => {
    const drafts = Array.from({ length: 101 }, (_, i) => phase(i === 0 ? "" : `P${i}`));
    expect(validatePhaseDrafts(drafts, "AUD", { budgets: true })).toBe("A project can have at most 100 phases.");
    expect(validatePhaseDrafts(drafts.slice(1), "AUD", { budgets: true })).toBeUndefined();
  });

  test("a money budget needs a three-letter currency; an hours budget none", () => {
    const money = phase("Discovery", { hasBudget: true, budgetAmount: "500", budgetMeasure: "labour_cost" });
    expect(validatePhaseDrafts([money], "", { budgets: true })).toBe("Discovery needs a valid three-letter budget currency.");
    expect(validatePhaseDrafts([{ ...money, budgetMeasure: "effort_hours" }], "", { budgets: true })).toBeUndefined();
    // With budgets off the budget fields are not shown, so not judged.
    expect(validatePhaseDrafts([{ ...money, budgetAmount: "x" }], "AUD", { budgets: false })).toBeUndefined();
  });
});

describe("the request body", () => {
  const context: BodyContext = { clients: true, budgets: true, phases: true, currency: "NZD" };

  test("a new client by name, a T&M phase with an hours budget and a fixed-fee phase", () => {
    const discovery = phase("Discovery ", { hourlyRate: "12.5", hasBudget: true, budgetAmount: "40", budgetMeasure: "effort_hours" });
    const build: PhaseDraft = { ...withPricingModel(phase("Build"), "fixed_fee"), fixedFee: "1,234.56", phaseId: "cat-1", effectiveFrom: "2026-04-01" };
    const body = manualProjectBody(project({ clientId: "", newClientName: " Acme ", name: " Site ", hourlyRate: "0.1" }), [discovery, build], context);
    expect(body).toEqual({
      project: {
        client_id: null,
        name: "Site",
        type: "tm",
        bill_by: "project",
        hourly_rate_minor: 10,
        fee_minor: null,
        budget_by: "none",
        budget_amount: null,
        budget_is_monthly: false,
        over_budget_pct: null,
      },
      client_name: "Acme",
      phases: [
        {
          name: "Discovery",
          pricing_model: "time_and_materials",
          bill_by: "project",
          invoice_by: "actuals",
          effective_from: localMidnightInstant(TODAY),
          hourly_rate_minor: 1250,
          fixed_fee_minor: null,
          budget: { measure: "effort_hours", amount: 144000, currency: null, warning_percent: 80, reset_period: "none", effective_from: localMidnightInstant(TODAY) },
        },
        {
          phase_id: "cat-1",
          name: "Build",
          pricing_model: "fixed_fee",
          bill_by: "none",
          invoice_by: "completion",
          effective_from: localMidnightInstant("2026-04-01"),
          hourly_rate_minor: null,
          fixed_fee_minor: 123456,
          budget: null,
        },
      ],
    });
  });

  test("a fixed-fee phase never sends a rate source or actual-time invoicing, even from a stale draft", () => {
    const stale = phase("Build", { pricingModel: "fixed_fee", billBy: "tasks", invoiceBy: "actuals", fixedFee: "10", hourlyRate: "99" });
    const [sent] = manualProjectBody(project(), [stale], context).phases;
    expect(sent).toMatchObject({ bill_by: "none", invoice_by: "completion", hourly_rate_minor: null, fixed_fee_minor: 1000 });
    const upfront = manualProjectBody(project(), [{ ...stale, invoiceBy: "upfront" }], context).phases[0];
    expect(upfront?.invoice_by).toBe("upfront");
  });

  test.each<[string, Partial<ProjectDraft>, Partial<BodyContext>, Record<string, unknown>]>([
    ["project hours budget in seconds", { budgetBy: "project_hours", budgetAmount: "12.5", overBudgetPct: "80", budgetIsMonthly: true }, {}, { budget_by: "project_hours", budget_amount: 45000, over_budget_pct: 80, budget_is_monthly: true }],
    ["project fee budget in minor units", { budgetBy: "project_fees", budgetAmount: "1,234.56" }, {}, { budget_amount: 123456, over_budget_pct: null }],
    ["activity budget has no project amount", { budgetBy: "task_hours", budgetAmount: "10", overBudgetPct: "90" }, {}, { budget_by: "task_hours", budget_amount: null, over_budget_pct: 90 }],
    ["no budget: not monthly, no alert", { budgetBy: "none", budgetIsMonthly: true, overBudgetPct: "80" }, {}, { budget_is_monthly: false, over_budget_pct: null }],
    ["budgets switched off send none", { budgetBy: "project_hours", budgetAmount: "5" }, { budgets: false }, { budget_by: "none", budget_amount: null }],
    ["fixed fee sends the fee, not the rate", { type: "fixed", fixedFee: "5000", hourlyRate: "150" }, {}, { fee_minor: 500000, hourly_rate_minor: null }],
    ["rate only when billed at the project rate", { billBy: "people", hourlyRate: "150" }, {}, { hourly_rate_minor: null }],
    ["a chosen client sends its id", { clientId: "c9", newClientName: "ignored" }, {}, { client_id: "c9" }],
  ])("%s", (_case, draft, contextChange, expected) => {
    expect(manualProjectBody(project(draft), [], { ...context, ...contextChange }).project).toMatchObject(expected);
  });

  test.each<[string, Partial<BodyContext>, boolean]>([
    ["with clients and phases", {}, true],
    ["phases switched off", { phases: false }, false],
    ["client management switched off", { clients: false }, false],
  ])("phases %s are sent: %s", (_case, contextChange, sent) => {
    const body = manualProjectBody(project({ clientId: "", newClientName: "Acme" }), [phase("Discovery")], { ...context, ...contextChange });
    expect(body.phases).toHaveLength(sent ? 1 : 0);
    expect("client_name" in body).toBe(contextChange.clients !== false);
    if (contextChange.clients === false) expect(body.project.client_id).toBeNull();
  });

  test("dates are sent as the instant local midnight begins", () => {
    const saved = process.env.TZ;
    try {
      process.env.TZ = "Australia/Sydney";
      expect(localMidnightInstant("2026-03-02")).toBe("2026-03-01T13:00:00.000Z");
      process.env.TZ = "America/New_York";
      expect(localMidnightInstant("2026-07-15")).toBe("2026-07-15T04:00:00.000Z");
    } finally {
      process.env.TZ = saved;
    }
  });
});

test.each<[string, string, string | undefined, string]>([
  ["the chosen client's currency, upper-cased", "c2", "AUD", "NZD"],
  ["no client chosen: the organisation's default", "", "aud", "AUD"],
  ["unknown client: the organisation's default", "gone", "GBP", "GBP"],
  ["nothing known yet", "", undefined, "USD"],
])("dialog currency: %s", (_case, clientId, orgDefault, expected) => {
  const clients = [
    { id: "c1", currency: "AUD" },
    { id: "c2", currency: "nzd" },
  ];
  expect(dialogCurrency(clients, clientId, orgDefault)).toBe(expected);
});

describe("phase drafts", () => {
  test("switching pricing sets the rate source and invoicing and clears the other amount", () => {
    const tm = phase("Discovery", { hourlyRate: "150" });
    const fixed = withPricingModel({ ...tm, fixedFee: "" }, "fixed_fee");
    expect(fixed).toMatchObject({ billBy: "none", invoiceBy: "completion", hourlyRate: "" });
    const back = withPricingModel({ ...fixed, fixedFee: "900", invoiceBy: "upfront" }, "time_and_materials");
    expect(back).toMatchObject({ billBy: "project", invoiceBy: "actuals", fixedFee: "" });
    expect(withPhaseBillBy(tm, "people").hourlyRate).toBe("");
    expect(withPhaseBillBy(tm, "project").hourlyRate).toBe("150");
  });

  test("a catalog phase is offered once and refused when a draft has its normalised name", () => {
    const catalog = [
      { id: "k1", name: "design " },
      { id: "k2", name: "Build" },
    ];
    const drafts = [phase("Design"), newPhaseDraft("x", TODAY, catalog[1])];
    expect(offeredCatalogPhases(catalog, drafts).map((p) => p.id)).toEqual(["k1"]);
    expect(catalogPhaseRefusal(drafts, "design ")).toBe("Phase names must be unique. “design” is already in this project.");
    expect(catalogPhaseRefusal(drafts, "Discovery")).toBeUndefined();
  });

  test.each<[string, string, string[]]>([
    ["c", "a", ["c", "a", "b", "d"]],
    ["a", "c", ["b", "c", "a", "d"]],
    ["b", "b", ["a", "b", "c", "d"]],
    ["a", "missing", ["a", "b", "c", "d"]],
  ])("moving %s onto %s gives %j", (moved, target, order) => {
    const drafts = ["a", "b", "c", "d"].map((id) => ({ ...phase(id), localId: id }));
    expect(moveDraft(drafts, moved, target).map((d) => d.localId)).toEqual(order);
  });

  test.each([
    ["picked", "Picked up Discovery. Position 1 of 3."],
    ["moved", "Moved Discovery. Position 1 of 3."],
    ["dropped", "Dropped Discovery. Position 1 of 3."],
    ["cancelled", "Reordering cancelled. Discovery. Position 1 of 3."],
  ] as const)("the %s announcement", (event, text) => {
    expect(reorderAnnouncement(event, "Discovery", 1, 3)).toBe(text);
  });
});

describe("review", () => {
  test("the project summary in review wording", () => {
    const draft = project({ clientId: "", newClientName: "Acme", billBy: "tasks", budgetBy: "project_hours", budgetAmount: "12.5", budgetIsMonthly: true, overBudgetPct: "80" });
    expect(projectReviewRows(draft, { chosenName: undefined }, "AUD", ALL_ON)).toEqual([
      { label: "Project", value: "Website" },
      { label: "Client", value: "Acme (new)" },
      { label: "Currency", value: "AUD" },
      { label: "Pricing", value: "Time & materials" },
      { label: "Bill by", value: "Activities" },
      { label: "Hourly rate", value: "Not set" },
      { label: "Project budget", value: "Project total · 12.5 h · Monthly · Alert at 80%" },
    ]);
  });

  test("a fixed-fee phase with a money budget", () => {
    const draft = { ...withPricingModel(phase("Build"), "fixed_fee"), fixedFee: "1,234.56", hasBudget: true, budgetMeasure: "labour_cost" as const, budgetAmount: "500" };
    const rows = phaseReviewRows(draft, "AUD", true);
    expect(rows.map((r) => r.value)).toEqual([
      "Fixed fee",
      "Not time-based",
      "On completion",
      expect.stringContaining("1,234.56"),
      expect.any(String),
      expect.stringMatching(/^.*500\.00 · Labour cost · Alert at 80% · No reset · Effective /),
    ]);
  });
});

test.each([
  ["80", 80],
  ["12.5", 12.5],
  ["0", 0],
  ["", null],
  ["-1", undefined],
  ["eighty", undefined],
])("percent %j reads %j", (text, value) => {
  expect(percentValue(text)).toBe(value);
});
