import { effectText } from "./featureEffect";
import { isRegistrationOpen, withParameter } from "./registrationSwitch";

test.each<[string | null, boolean]>([
  ["  TRUE ", true],
  ["true", true],
  ["1", true],
  ["yes", false],
  ["false", false],
  ["", false],
  [null, false],
  ["truely", false],
])("%j reads as open: %s", (value, open) => {
  expect(isRegistrationOpen(value)).toBe(open);
});

test("a saved parameter replaces its row, or joins the list in name order", () => {
  const list = [
    { name: "/orvane/a", value: "1", type: "String" },
    { name: "/orvane/c", value: "3", type: "String" },
  ];
  expect(withParameter(list, { name: "/orvane/c", value: "4", type: "String" }).map((p) => p.value)).toEqual(["1", "4"]);
  expect(withParameter(list, { name: "/orvane/b", value: "2", type: "String" }).map((p) => p.name)).toEqual(["/orvane/a", "/orvane/b", "/orvane/c"]);
});

test.each([
  [{ enabled: true, visible: true, orgEnabled: true, blockedBy: [] }, "Enabled"],
  [{ enabled: false, visible: true, orgEnabled: true, blockedBy: ["clients"] }, "Requires clients"],
  [{ enabled: false, visible: true, orgEnabled: true, blockedBy: ["finance", "invoices"] }, "Requires finance, invoices"],
  [{ enabled: false, visible: true, orgEnabled: false, blockedBy: [] }, "Disabled"],
])("a feature in effect state %# reads %s", (state, text) => {
  expect(effectText(state)).toBe(text);
});
