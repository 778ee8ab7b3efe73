import { ApiError, OFFLINE_MESSAGE, OfflineError } from "../api/errors";
import { failureText } from "./failureText";
import type { Member } from "./membersApi";
import { addMemberBody, filterMembers, memberPatch, peopleViewer, rateLabel, resultCountText, statusQuery, timezoneChoices, type AddMemberForm } from "./people";

const member = (over: Partial<Member>): Member => ({ id: "m", name: "Someone", email: "someone@example.com", role: "member", status: "active", ...over });
const people = [
  member({ id: "1", name: "Ada Lane", email: "ada@lane.co", role: "admin" }),
  member({ id: "2", name: "Bo Chen", email: "bo@lane.co", role: "manager" }),
  member({ id: "3", name: "Cy Dee", email: null, role: "member" }),
];

describe("people list", () => {
  test.each([
    ["admin", { seesRates: true, canAddPeople: true, canChangeAccess: true }],
    ["manager", { seesRates: true, canAddPeople: false, canChangeAccess: false }],
    ["member", { seesRates: false, canAddPeople: false, canChangeAccess: false }],
    [undefined, { seesRates: false, canAddPeople: false, canChangeAccess: false }],
  ] as const)("a viewer who is %s", (role, expected) => {
    expect(peopleViewer(role)).toEqual(expected);
  });

  test.each([
    ["", "all", ["1", "2", "3"]],
    ["  LANE.co ", "all", ["1", "2"]],
    // Name and address are joined by a space.
    ["lane.co ada", "all", []],
    ["lane ada", "all", ["1"]],
    ["ada lane ada@", "all", ["1"]],
    ["cy", "all", ["3"]],
    ["", "manager", ["2"]],
    ["ada", "manager", []],
  ] as const)("search %j with role %s keeps %j", (query, role, ids) => {
    expect(filterMembers(people, query, role).map((m) => m.id)).toEqual(ids);
  });

  test("the status filter sends no status for all, and the count is singular for one", () => {
    expect([statusQuery("all"), statusQuery("active"), statusQuery("inactive")]).toEqual([undefined, "active", "inactive"]);
    expect([resultCountText(0), resultCountText(1), resultCountText(2)]).toEqual(["0 results", "1 result", "2 results"]);
    expect([rateLabel("Bill rate", "AUD"), rateLabel("Cost rate", undefined)]).toEqual(["Bill rate (AUD/hr)", "Cost rate per hour"]);
  });
});

const form = (over: Partial<AddMemberForm> = {}): AddMemberForm => ({
  name: " Mia Park ",
  email: " mia@park.io ",
  role: "manager",
  timezone: "Australia/Perth",
  capacityHours: "37.5",
  billRate: "150.50",
  costRate: "80",
  allProjects: true,
  contractor: false,
  ...over,
});

describe("adding a person", () => {
  test("a manager with rates and a 37.5 hour week", () => {
    expect(addMemberBody(form())).toEqual({
      body: {
        name: "Mia Park",
        email: "mia@park.io",
        role: "manager",
        timezone: "Australia/Perth",
        weekly_capacity_seconds: 135000,
        is_contractor: false,
        default_billable_rate_minor: 15050,
        cost_rate_minor: 8000,
        // Only a member's box counts: managers see every project anyway.
        has_access_to_all_future_projects: false,
      },
    });
  });

  test.each([
    [{ role: "member", allProjects: true }, true],
    [{ role: "member", allProjects: false }, false],
    [{ role: "admin", allProjects: true }, false],
  ] as const)("%j gives access to all future projects: %s", (over, expected) => {
    const result = addMemberBody(form(over));
    expect("body" in result && result.body.has_access_to_all_future_projects).toBe(expected);
  });

  test("blank rates are sent as null and a contractor is marked", () => {
    const result = addMemberBody(form({ billRate: "", costRate: " ", contractor: true }));
    expect(result).toMatchObject({ body: { default_billable_rate_minor: null, cost_rate_minor: null, is_contractor: true } });
  });

  test.each([
    // The first problem in form order wins.
    [{ name: "  ", email: "bad" }, "Name is required"],
    [{ email: "mia@park" }, "Enter a valid email address"],
    [{ email: "mia park@x.io" }, "Enter a valid email address"],
    [{ email: "@x.io" }, "Enter a valid email address"],
    [{ capacityHours: "0.5", billRate: "-1" }, "Weekly capacity must be between 1 and 168 hours"],
    [{ capacityHours: "169" }, "Weekly capacity must be between 1 and 168 hours"],
    [{ billRate: "-1" }, "Enter a non-negative bill rate."],
    [{ costRate: "1e2" }, "Enter a non-negative cost rate."],
  ])("%j is refused: %s", (over, error) => {
    expect(addMemberBody(form(over))).toEqual({ error });
  });
});

describe("editing a person", () => {
  const edit = { billRate: "150.5", costRate: "", role: "admin", status: "inactive", contractor: true } as const;

  test("a manager's change carries only the two rates", () => {
    expect(memberPatch(edit, peopleViewer("manager"))).toEqual({ patch: { default_billable_rate_minor: 15050, cost_rate_minor: null } });
  });

  test("an admin's change carries role, status and contractor too", () => {
    expect(memberPatch(edit, peopleViewer("admin"))).toEqual({
      patch: { default_billable_rate_minor: 15050, cost_rate_minor: null, role: "admin", status: "inactive", is_contractor: true },
    });
  });

  test("a bad rate sends nothing", () => {
    expect(memberPatch({ ...edit, costRate: "ten" }, peopleViewer("admin"))).toEqual({ error: "Enter a non-negative cost rate." });
  });
});

describe("failure texts", () => {
  test.each([
    [new ApiError(409, "Already a member", { error: "conflict", message: "Already a member", code: "MEMBER_EXISTS" }), "Already a member"],
    [new ApiError(500, "Internal Server Error", { error: "Internal Server Error" }), "Internal Server Error"],
    // A reply without a message of its own gets the page's words.
    [new ApiError(502, "Bad Gateway", "<html>"), "Failed to add person"],
    [new OfflineError(), OFFLINE_MESSAGE],
    [new Error("boom"), "Failed to add person"],
  ])("%s", (failure, text) => {
    expect(failureText(failure, "Failed to add person")).toBe(text);
  });
});

test("the zones offered always hold the person's own and UTC, once each", () => {
  const zones = timezoneChoices("Australia/Perth");
  expect(zones).toContain("UTC");
  expect(zones.filter((z) => z === "Australia/Perth")).toHaveLength(1);
  expect(timezoneChoices("Mars/Olympus")).toContain("Mars/Olympus");
});
