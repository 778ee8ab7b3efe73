import { isLinkActive, navigationGroups, searchShortcutHint } from "./navigation";

const labels = (groups: ReturnType<typeof navigationGroups>) => groups.map((g) => `${g.label}: ${g.links.map((l) => l.label).join(", ")}`);

describe("sidebar navigation", () => {
  test("a member sees only the personal links, whatever is switched on", () => {
    const groups = navigationGroups({ role: "member", enabled: () => true, myWorkConfigured: true, platformAdmin: false });
    expect(labels(groups)).toEqual(["Time: Day, Week, My Work, Expenses", "Admin: Projects", "Insights: Reports", "You: My settings"]);
  });

  test("an admin sees the administration links of the features that are on", () => {
    const off = ["invoices", "clients", "reporting", "my_work_items"];
    const groups = navigationGroups({ role: "admin", enabled: (key) => !off.includes(key), myWorkConfigured: true, platformAdmin: true });
    expect(labels(groups)).toEqual([
      "Time: Day, Week, Expenses",
      "Admin: Projects, People, Estimates, Approvals, Org settings, Setup guide",
      "You: My settings",
      "Platform: Platform admin",
    ]);
  });

  test("a manager never sees the setup guide; My Work needs a configured report", () => {
    const groups = navigationGroups({ role: "manager", enabled: () => true, myWorkConfigured: false, platformAdmin: false });
    const all = groups.flatMap((g) => g.links.map((l) => l.label));
    expect(all).not.toContain("Setup guide");
    expect(all).not.toContain("My Work");
    expect(all).toContain("Approvals");
  });

  test.each([
    [{ label: "Day", path: "/day", exact: true }, "/day", true],
    [{ label: "Day", path: "/day", exact: true }, "/day/extra", false],
    [{ label: "Projects", path: "/projects" }, "/projects/42", true],
    [{ label: "Projects", path: "/projects" }, "/projects-old", false],
  ])("%o is active on %s: %s", (link, path, active) => {
    expect(isLinkActive(link, path)).toBe(active);
  });

  test("the search hint follows the platform", () => {
    expect(searchShortcutHint("MacIntel", "")).toBe("⌘K");
    expect(searchShortcutHint("", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15)")).toBe("⌘K");
    expect(searchShortcutHint("Linux x86_64", "Mozilla/5.0 (X11; Linux)")).toBe("Ctrl+K");
  });
});
