import { checkProjectTemplate, checkUserTemplate, PROJECT_TEMPLATE, templateText, USER_TEMPLATE } from "./templateRows";

const PROJECTS = PROJECT_TEMPLATE.header;
const USERS = USER_TEMPLATE.header;

describe("project rows", () => {
  test.each<[string, string, string[]]>([
    ["header only", `${PROJECTS}\r\n`, ["Add at least one project row below the header"]],
    ["required columns missing", "client,project_name\nAcme,Site\n", ["Missing required column: client_name"]],
    ["both names missing", `${PROJECTS}\n,,P1,tm,project,10\n`, ["Row 2: client_name is required", "Row 2: project_name is required"]],
    ["unknown type and bill-by", `${PROJECTS}\nAcme,Site,,retainer,hours,\n`, ["Row 2: project_type must be tm, fixed, or non_billable", "Row 2: bill_by must be project, tasks, people, or none"]],
    ["a rate that is not a number", `${PROJECTS}\nAcme,Site,,tm,project,abc\n`, ["Row 2: hourly_rate must be a positive number"]],
    ["a negative rate", `${PROJECTS}\nAcme,Site,,tm,project,-1\n`, ["Row 2: hourly_rate must be a positive number"]],
    ["an unreadable file", `${PROJECTS}\n"Acme,Site\n`, ["CSV contains an unclosed quoted value"]],
  ])("%s", (_case, text, errors) => {
    expect(checkProjectTemplate(text).errors).toEqual(errors);
  });

  test("defaults, a rate in minor units and a bad rate that keeps its row listed but reported", () => {
    const check = checkProjectTemplate(`${PROJECTS}\nAcme,Site,S-1,,,150.505\n"Beta, Inc",App,,TM,people,\nAcme,Ops,,fixed,none,abc\n`);
    expect(check.rows).toEqual([
      { clientName: "Acme", projectName: "Site", projectCode: "S-1", projectType: "fixed", billBy: "project", hourlyRateMinor: 15051 },
      { clientName: "Beta, Inc", projectName: "App", projectCode: null, projectType: "tm", billBy: "people", hourlyRateMinor: null },
      { clientName: "Acme", projectName: "Ops", projectCode: null, projectType: "fixed", billBy: "none", hourlyRateMinor: null },
    ]);
    expect(check.errors).toEqual(["Row 4: hourly_rate must be a positive number"]);
  });
});

describe("user rows", () => {
  test.each<[string, string, string[]]>([
    ["header only", `${USERS}\r\n`, ["Add at least one user row below the header"]],
    ["email column missing", "name,mail\nAda,a@b.co\n", ["Missing required column: email"]],
    ["no name", `${USERS}\n,ada@example.com\n`, ["Row 2: name is required"]],
    ["an e-mail without a dot after the at sign", `${USERS}\nAda,ada@example\n`, ["Row 2: enter a valid email"]],
    ["a repeated e-mail in another case", `${USERS}\nAda,ada@example.com\nAda Two,ADA@Example.com\n`, ["Row 3: duplicate email"]],
    ["an unknown role", `${USERS}\nAda,ada@example.com,owner\n`, ["Row 2: role must be admin, manager, or member"]],
    ["an unknown zone", `${USERS}\nAda,ada@example.com,,Mars/Olympus\n`, ["Row 2: timezone must be a valid IANA timezone"]],
    ["capacity above a week", `${USERS}\nAda,ada@example.com,,,169\n`, ["Row 2: weekly_capacity_hours must be between 1 and 168"]],
    ["capacity that is not a number", `${USERS}\nAda,ada@example.com,,,lots\n`, ["Row 2: weekly_capacity_hours must be between 1 and 168"]],
    ["an access word that is not yes or no", `${USERS}\nAda,ada@example.com,,,,maybe\n`, ["Row 2: access_all_projects must be true or false"]],
  ])("%s", (_case, text, errors) => {
    expect(checkUserTemplate(text).errors).toEqual(errors);
  });

  test("defaults, lower-cased e-mail, hours as seconds, access words, and a capitalised hyphenated capacity header", () => {
    const check = checkUserTemplate(
      "Name,Email,Role,Timezone,Weekly-Capacity Hours,Access All Projects\n" +
        "Ada,Ada@Example.com,,,,\n" +
        "Bea,bea@example.com,Manager,Australia/Adelaide,37.5,No\n" +
        "Cal,cal@example.com,admin,UTC,1,maybe\n",
    );
    expect(check.rows).toEqual([
      { name: "Ada", email: "ada@example.com", role: "member", timezone: "UTC", weeklyCapacitySeconds: 144000, hasAccessToAllFutureProjects: true },
      { name: "Bea", email: "bea@example.com", role: "manager", timezone: "Australia/Adelaide", weeklyCapacitySeconds: 135000, hasAccessToAllFutureProjects: false },
      { name: "Cal", email: "cal@example.com", role: "admin", timezone: "UTC", weeklyCapacitySeconds: 3600, hasAccessToAllFutureProjects: true },
    ]);
    expect(check.errors).toEqual(["Row 4: access_all_projects must be true or false"]);
  });
});

test.each([
  [PROJECT_TEMPLATE.fileName, PROJECT_TEMPLATE, checkProjectTemplate, "project"],
  [USER_TEMPLATE.fileName, USER_TEMPLATE, checkUserTemplate, "user"],
] as const)("%s is the header line alone, ended by CR LF, and reads back as an empty template", (_name, template, check, kind) => {
  expect(templateText(template)).toBe(`${template.header}\r\n`);
  expect(check(templateText(template)).errors).toEqual([`Add at least one ${kind} row below the header`]);
});
