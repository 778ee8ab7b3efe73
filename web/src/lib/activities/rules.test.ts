import { newActivityBody, rateText, rowRateMinor, entryTypeBody } from "./activityForms";
import { activityFlagSummary, archivedActivityEntryTypeName, defaultEntryTypeId, entryTypeOptionsFor, entryTypeSummary } from "./entryTypeLabels";
import { activitySchema, type EntryType } from "./model";
import { distinctPhaseOptions as phaseOptions } from "../phases/distinctPhaseOptions";
import { phasesText } from "./phaseOptions";

const type = (id: string, name: string, extra: Partial<EntryType> = {}): EntryType => ({
  id,
  name,
  billable: true,
  paid: true,
  productive: true,
  systemKey: null,
  archivedAt: null,
  ...extra,
});

describe("flag summaries", () => {
  test.each([
    [{ billable: true, paid: true, productive: true }, "Billable · Paid · Productive"],
    [{ billable: false, paid: false, productive: false }, "Non-billable · Unpaid · Excluded from productive time"],
    [{ billable: false, paid: true, productive: false }, "Non-billable · Paid · Excluded from productive time"],
  ])("entry type %j reads %j", (flags, expected) => {
    expect(entryTypeSummary(flags)).toBe(expected);
  });

  test.each([
    [{ entryTypeId: "t", entryTypeBillable: false, entryTypePaid: true, entryTypeProductive: false }, "Non-billable · Paid · Excluded"],
    [{ entryTypeId: "t", entryTypeBillable: true, entryTypePaid: false, entryTypeProductive: true }, "Billable · Unpaid · Productive"],
    // Without an entry type only the legacy billable default counts.
    [{ entryTypeId: null, defaultBillable: true, entryTypeBillable: false, entryTypePaid: false }, "Billable · Paid · Productive"],
    [{ entryTypeId: null, defaultBillable: false }, "Non-billable · Paid · Productive"],
  ])("activity %j reads %j", (fields, expected) => {
    expect(activityFlagSummary(activitySchema.parse({ id: "a", name: "A", ...fields }))).toBe(expected);
  });

  test.each([
    [{ entryTypeName: "Leave" }, "Leave"],
    [{ entryTypeName: null, defaultBillable: true }, "Billable work"],
    [{ defaultBillable: false }, "Internal work"],
  ])("an archived activity %j names the type %j", (fields, expected) => {
    expect(archivedActivityEntryTypeName(activitySchema.parse({ id: "a", name: "A", ...fields }))).toBe(expected);
  });
});

describe("entry type choices", () => {
  const billable = type("b", "Billable work", { systemKey: "billable_work" });
  const internal = type("i", "Internal work", { systemKey: "internal_work" });
  const old = type("o", "Old", { archivedAt: "2026-01-01T00:00:00Z" });

  test.each([
    [[internal, billable], "b"],
    [[internal, { ...billable, archivedAt: "2026-01-01T00:00:00Z" }], "i"],
    [[old, internal], "i"],
    [[old], undefined],
    [[], undefined],
  ])("a new activity in %j starts with %j", (types, expected) => {
    expect(defaultEntryTypeId(types)).toBe(expected);
  });

  test("archived types are offered only to the activity that has one, marked as archived", () => {
    expect(entryTypeOptionsFor([billable, old, internal], "b")).toEqual([
      { id: "b", label: "Billable work" },
      { id: "i", label: "Internal work" },
    ]);
    expect(entryTypeOptionsFor([billable, old, internal], "o")).toEqual([
      { id: "b", label: "Billable work" },
      { id: "o", label: "Old (archived)" },
      { id: "i", label: "Internal work" },
    ]);
  });
});

describe("phases", () => {
  test("names equal but for case are offered once, the first kept; accents still differ; repeated rows collapse", () => {
    const rows = [
      { id: "1", name: "Build" },
      { id: "2", name: "build" },
      { id: "3", name: "Déploy" },
      { id: "4", name: "Deploy" },
      { id: "1", name: "Build", projectId: "p2" },
    ];
    expect(phaseOptions(rows).map((p) => p.id)).toEqual(["1", "3", "4"]);
  });

  const options = [
    { id: "1", name: "Build" },
    { id: "2", name: "Launch" },
  ];
  test.each([
    [{ phaseIds: [], phaseNames: [] }, "Any phase"],
    [{ phaseIds: ["1", "2"], phaseNames: ["Build", "Launch"] }, "Build, Launch"],
    [{ phaseIds: ["1", "gone"], phaseNames: [] }, "Build, Selected phase"],
  ])("%j reads %j", (activity, expected) => {
    expect(phasesText(activity, options)).toBe(expected);
  });

  test("the older single-phase form is read when the list is absent", () => {
    expect(activitySchema.parse({ id: "a", name: "A", phaseId: "1" }).phaseIds).toEqual(["1"]);
    expect(activitySchema.parse({ id: "a", name: "A", phaseId: "1", phaseIds: [] }).phaseIds).toEqual([]);
  });
});

describe("forms", () => {
  const draft = { name: " Research ", rate: "", entryTypeId: "b", phaseIds: ["1"] };
  test.each([
    [draft, { body: { name: "Research", entry_type_id: "b", default_hourly_rate_minor: null, phase_ids: ["1"] } }],
    [{ ...draft, rate: "150.5" }, { body: { name: "Research", entry_type_id: "b", default_hourly_rate_minor: 15050, phase_ids: ["1"] } }],
    [{ ...draft, name: "   " }, { error: "Activity name required" }],
    [{ ...draft, entryTypeId: "" }, { error: "Entry type required" }],
    [{ ...draft, rate: "-1" }, { error: "Enter a non-negative default rate" }],
  ])("new activity %j gives %j", (input, expected) => {
    expect(newActivityBody(input)).toEqual(expected);
  });

  test.each([
    ["", { body: null }],
    [" 95 ", { body: 9500 }],
    ["1.005", { body: 101 }],
    ["-5", { error: "Enter a non-negative default rate for Design" }],
    ["abc", { error: "Enter a non-negative default rate for Design" }],
  ])("row rate %j gives %j", (text, expected) => {
    expect(rowRateMinor(text, "Design")).toEqual(expected);
  });

  test("a rate reads as money in the organisation's currency, else two decimals, else a dash", () => {
    expect(rateText(12500, "AUD")).toMatch(/^A?\$125\.00$/);
    expect(rateText(12500, undefined)).toBe("125.00");
    expect(rateText(null, "AUD")).toBe("—");
  });

  test("entry type names are trimmed and required", () => {
    const flags = { billable: false, paid: true, productive: true };
    expect(entryTypeBody("  Volunteer work ", flags)).toEqual({ body: { name: "Volunteer work", ...flags } });
    expect(entryTypeBody("  ", flags)).toEqual({ error: "Entry type name required" });
  });
});
