import { describe, expect, it } from "vitest";
import { clientDashboardSchema, contactSchema, clientProjectSchema } from "./schemas";
import { grantLines, headerPeople, projectDates, projectManagers, setupBadges, splitProjects, sectionsFor } from "./workspace";

const contact = (fields: Record<string, unknown>) => contactSchema.parse({ id: String(fields.firstName), ...fields });
const project = (fields: Record<string, unknown>) => clientProjectSchema.parse({ name: "P", ...fields });

describe("header people", () => {
  it.each([
    [
      "primary and another billing contact",
      [contact({ firstName: "Ada", email: "ada@a.test", isPrimary: true }), contact({ firstName: "Bo", commercialRoles: ["billing"] })],
      { primary: { name: "Ada", email: "ada@a.test" }, billing: { name: "Bo", email: null } },
    ],
    [
      "the primary contact is also the billing one",
      [contact({ firstName: "Ada", isPrimary: true, commercialRoles: ["billing"] }), contact({ firstName: "Bo", commercialRoles: ["billing"] })],
      { primary: { name: "Ada", email: null }, billing: undefined },
    ],
    ["nobody marked", [contact({ firstName: "Ada" })], { primary: undefined, billing: undefined }],
  ])("%s", (_name, contacts, expected) => {
    expect(headerPeople(contacts)).toEqual(expected);
  });
});

describe("projects section", () => {
  it("splits on isActive and archivedAt", () => {
    const { active, archived } = splitProjects([
      project({ id: "a", isActive: true }),
      project({ id: "b" }),
      project({ id: "c", isActive: false }),
      project({ id: "d", isActive: true, archivedAt: "2026-01-01T00:00:00.000Z" }),
    ]);
    expect(active.map((p) => p.id)).toEqual(["a", "b"]);
    expect(archived.map((p) => p.id)).toEqual(["c", "d"]);
  });

  it("shows one badge per distinct setup state of the project's own scopes", () => {
    const scopes = [
      { id: "s1", projectId: "p1", setupState: "needs_rate" },
      { id: "s2", projectId: "p1", setupState: "active" },
      { id: "s3", projectId: "p1", setupState: "needs_rate" },
      { id: "s4", projectId: "p2", setupState: "ready" },
    ];
    expect(setupBadges(scopes, "p1")).toEqual(["needs rate", "active"]);
    expect(setupBadges(scopes, "p3")).toEqual([]);
  });

  it("joins dates and managers with their fallbacks", () => {
    const full = project({ id: "p", startsOn: "2026-01-01", endsOn: "2026-02-01", managers: [{ name: "Ada" }, { name: "Bo" }] });
    expect(projectDates(full, (d) => d.slice(5))).toBe("01-01 – 02-01");
    expect(projectManagers(full)).toBe("Ada, Bo");
    const bare = project({ id: "q" });
    expect(projectDates(bare, (d) => d)).toBe("");
    expect(projectManagers(bare)).toBe("No project manager");
  });
});

describe("grant lines", () => {
  it("name the project by the grant, else the client's projects, else 'Project'", () => {
    const withGrants = contact({
      firstName: "Ada",
      projectGrants: [
        { projectId: "p1", projectName: "Website redesign", capabilities: ["authorisation_approver"] },
        { projectId: "p2", capabilities: ["commercial_viewer", "invoice_viewer"] },
        { projectId: "gone", capabilities: ["limit_administrator"] },
      ],
    });
    expect(grantLines(withGrants, [{ id: "p2", name: "Support" }])).toEqual([
      "Website redesign: authorisation approver",
      "Support: commercial viewer, invoice viewer",
      "Project: limit administrator",
    ]);
  });
});

describe("client sections", () => {
  it.each([
    [false, ["Overview", "Projects", "Contacts"]],
    [true, ["Overview", "Projects", "Commercial", "Billing", "Contacts"]],
  ])("with financial access %s lists %o", (canViewFinancials, labels) => {
    const dashboard = clientDashboardSchema.parse({
      client: { id: "c", name: "C", currency: "AUD", isActive: true },
      capabilities: { canViewFinancials },
    });
    expect(sectionsFor(dashboard).map((s) => s.label)).toEqual(labels);
  });
});
