import { describe, expect, it } from "vitest";
import {
  NAME_REQUIRED,
  contactAccessBody,
  contactBody,
  contactDisplayName,
  contactFormError,
  contactFormValues,
  toggleCapability,
  toggleRole,
  type ContactFormValues,
} from "./contactForm";
import { contactSchema } from "./schemas";

const TODAY = "2026-05-04";

const stored = contactSchema.parse({
  id: "k1",
  firstName: "Ada",
  lastName: "Lane",
  title: null,
  email: "ada@acme.test",
  isPrimary: true,
  commercialRoles: ["billing", "legacy_role", "executive_sponsor"],
  projectGrants: [
    { projectId: "p1", capabilities: ["authorisation_approver", "unknown"], effectiveFrom: "2026-01-02T00:00:00.000Z", expiresAt: "2026-12-31T23:59:59.000Z" },
    { projectId: "p2", capabilities: ["invoice_viewer"], effectiveFrom: null, expiresAt: null },
    { projectId: "p3", capabilities: ["retired"] },
  ],
});

describe("contact form values", () => {
  it("start from the contact: unknown roles and capabilities dropped, dates cut to days, today when the start is missing", () => {
    const values = contactFormValues(stored, TODAY);
    expect(values.roles).toEqual(["billing", "executive_sponsor"]);
    expect(values.grants).toEqual({
      p1: { capabilities: ["authorisation_approver"], effectiveFrom: "2026-01-02", expiresOn: "2026-12-31" },
      p2: { capabilities: ["invoice_viewer"], effectiveFrom: TODAY, expiresOn: "" },
    });
    expect(values.title).toBe("");
  });

  it("a contact whose stored roles are all unknown saves none", () => {
    const legacy = contactSchema.parse({ id: "k2", firstName: "Bo", commercialRoles: ["primary", "owner"] });
    const values = contactFormValues(legacy, TODAY);
    expect(contactBody(values).commercialRoles).toEqual([]);
    expect(contactAccessBody(values, TODAY).roles).toEqual([]);
  });
});

describe("contact bodies", () => {
  const blank = contactFormValues(undefined, TODAY);

  it.each([
    ["both names empty", { firstName: "  ", lastName: "" }, NAME_REQUIRED],
    ["first name only", { firstName: "Ada" }, undefined],
    ["last name only", { lastName: " Lane " }, undefined],
  ])("%s", (_name, change, expected) => {
    expect(contactFormError({ ...blank, ...change })).toBe(expected);
  });

  it("trims every text and sends an empty one as null", () => {
    const values: ContactFormValues = { ...blank, firstName: " Ada ", lastName: "", title: "  ", email: " ada@acme.test ", phoneOffice: "", phoneMobile: "0400 000 000" };
    expect(contactBody(values)).toEqual({
      firstName: "Ada",
      lastName: null,
      title: null,
      email: "ada@acme.test",
      phoneOffice: null,
      phoneMobile: "0400 000 000",
      isPrimary: false,
      commercialRoles: [],
    });
  });

  it("puts primary first, sends whole-day UTC bounds, and leaves a project without capabilities out", () => {
    let grants = toggleCapability({}, "p1", "authorisation_approver", TODAY);
    grants = toggleCapability(grants, "p1", "commercial_viewer", TODAY);
    grants = toggleCapability(grants, "p2", "invoice_viewer", TODAY);
    grants = { ...grants, p1: { ...grants.p1, expiresOn: "2026-06-30" } };
    // Unticking the only capability of p2 removes its grant.
    grants = toggleCapability(grants, "p2", "invoice_viewer", TODAY);
    const values: ContactFormValues = { ...blank, firstName: "Ada", isPrimary: true, roles: toggleRole(["project"], "billing"), grants };
    expect(contactAccessBody(values, TODAY)).toEqual({
      roles: ["primary", "billing", "project"],
      grants: [
        {
          projectId: "p1",
          capabilities: ["commercial_viewer", "authorisation_approver"],
          effectiveFrom: `${TODAY}T00:00:00.000Z`,
          expiresAt: "2026-06-30T23:59:59.000Z",
        },
      ],
    });
  });

  it("a cleared start date starts the access today; a cleared expiry sends null", () => {
    const grants = { p1: { capabilities: ["invoice_viewer" as const], effectiveFrom: "", expiresOn: "" } };
    expect(contactAccessBody({ ...blank, grants }, TODAY).grants).toEqual([
      { projectId: "p1", capabilities: ["invoice_viewer"], effectiveFrom: `${TODAY}T00:00:00.000Z`, expiresAt: null },
    ]);
  });
});

describe("contact display name", () => {
  it.each([
    [{ firstName: "Ada", lastName: "Lane" }, "Ada Lane"],
    [{ firstName: "Ada", lastName: null }, "Ada"],
    [{ firstName: " ", lastName: "Lane" }, "Lane"],
    [{ firstName: null, lastName: null }, "—"],
  ])("%o reads %s", (names, expected) => {
    expect(contactDisplayName(names)).toBe(expected);
  });
});
