import { describe, expect, it } from "vitest";
import type { InvoicePlan } from "./invoicePlansApi";
import { checkPlanSave, emptyRow, initialRows, moveRow, planSummary, reconcile, type MilestoneRow } from "./planRules";

function plan(overrides: Partial<InvoicePlan> = {}): InvoicePlan {
  return {
    scopeId: "s1",
    scopeName: "Design",
    scopeKind: "phase",
    fixedFeeMinor: 100000,
    currency: "USD",
    invoiceBy: "milestones",
    termsVersion: 4,
    locked: false,
    components: [],
    ...overrides,
  };
}

const row = (label: string, amount: string, dueOn = ""): MilestoneRow => ({ ...emptyRow(), label, amount, dueOn });

describe("checkPlanSave", () => {
  const cases: { what: string; client?: string | null; rows: MilestoneRow[]; error: string }[] = [
    { what: "no client", client: null, rows: [row("All", "1000")], error: "Assign a client before editing an invoice plan." },
    { what: "no rows", rows: [], error: "Add at least one milestone." },
    { what: "a blank name", rows: [row("  ", "1000")], error: "Every milestone needs a name and a positive amount." },
    { what: "a missing amount", rows: [row("A", "1000"), row("B", "")], error: "Every milestone needs a name and a positive amount." },
    { what: "a zero amount", rows: [row("A", "1000"), row("B", "0.00")], error: "Every milestone needs a name and a positive amount." },
    { what: "an unreadable amount", rows: [row("A", "ten")], error: "Every milestone needs a name and a positive amount." },
    { what: "thirds rounded down", rows: [row("A", "333.33"), row("B", "333.33"), row("C", "333.33")], error: "Milestone amounts must equal $1,000.00." },
    { what: "too much", rows: [row("A", "600"), row("B", "600")], error: "Milestone amounts must equal $1,000.00." },
  ];
  it.each(cases)("refuses $what", ({ client, rows, error }) => {
    expect(checkPlanSave(plan(), client === undefined ? "c1" : client, "milestones", rows)).toEqual({ ok: false, error });
  });

  it("sends rows that add up exactly, trimmed, with blank dates as null", () => {
    const rows = [row(" Discovery ", "333.34", "2026-07-01"), row("Build", "333.33"), row("Launch", "333.33")];
    expect(checkPlanSave(plan(), "c1", "milestones", rows)).toEqual({
      ok: true,
      clientId: "c1",
      body: {
        expectedTermsVersion: 4,
        invoiceBy: "milestones",
        milestones: [
          { label: "Discovery", amountMinor: 33334, dueOn: "2026-07-01" },
          { label: "Build", amountMinor: 33333, dueOn: null },
          { label: "Launch", amountMinor: 33333, dueOn: null },
        ],
      },
    });
  });

  it("ignores leftover rows when the fee is invoiced in one go", () => {
    const check = checkPlanSave(plan(), "c1", "upfront", [row("", "")]);
    expect(check).toEqual({ ok: true, clientId: "c1", body: { expectedTermsVersion: 4, invoiceBy: "upfront", milestones: [] } });
  });
});

describe("reconcile", () => {
  it.each([
    { rows: [row("A", "333.33"), row("B", "333.33"), row("C", "333.33")], allocated: 99999, remaining: 1, balanced: false },
    { rows: [row("A", "333.34"), row("B", "333.33"), row("C", "333.33")], allocated: 100000, remaining: 0, balanced: true },
    { rows: [row("A", "1,200"), row("B", "oops")], allocated: 120000, remaining: -20000, balanced: false },
    { rows: [], allocated: 0, remaining: 100000, balanced: false },
  ])("allocates $allocated of the fee", ({ rows, allocated, remaining, balanced }) => {
    expect(reconcile(100000, rows)).toEqual({ feeMinor: 100000, allocatedMinor: allocated, remainingMinor: remaining, balanced });
  });
});

describe("plan display", () => {
  const milestones = [
    { id: "m2", componentKind: "milestone", position: 1, label: "Build", amountMinor: 60000, dueOn: null, eligibilityState: "pending" },
    { id: "m1", componentKind: "milestone", position: 0, label: "Design", amountMinor: 40000, dueOn: "2026-07-01", eligibilityState: "eligible" },
  ];

  it.each([
    { invoiceBy: "upfront", components: [], summary: "One invoice upfront" },
    { invoiceBy: "completion", components: [], summary: "One invoice on completion" },
    { invoiceBy: "milestones", components: milestones, summary: "2 milestones · $1,000.00 allocated" },
    { invoiceBy: "milestones", components: milestones.slice(0, 1), summary: "1 milestone · $600.00 allocated" },
  ])("summarises $invoiceBy with $components.length milestones", ({ invoiceBy, components, summary }) => {
    expect(planSummary(plan({ invoiceBy, components }))).toBe(summary);
  });

  it("starts the editor from the milestones in position order, else the whole fee for a milestone plan only", () => {
    expect(initialRows(plan({ components: milestones })).map((r) => [r.label, r.amount, r.dueOn, r.eligibilityState])).toEqual([
      ["Design", "400.00", "2026-07-01", "eligible"],
      ["Build", "600.00", "", "pending"],
    ]);
    expect(initialRows(plan()).map((r) => [r.label, r.amount])).toEqual([["Design", "1000.00"]]);
    expect(initialRows(plan({ invoiceBy: "completion" }))).toEqual([]);
  });

  it("moves a row within the list and leaves the ends alone", () => {
    const rows = [row("A", "1"), row("B", "2"), row("C", "3")];
    const labels = (list: MilestoneRow[]) => list.map((r) => r.label).join("");
    expect(labels(moveRow(rows, 1, -1))).toBe("BAC");
    expect(labels(moveRow(rows, 1, 1))).toBe("ACB");
    expect(moveRow(rows, 0, -1)).toBe(rows);
    expect(moveRow(rows, 2, 1)).toBe(rows);
  });
});
