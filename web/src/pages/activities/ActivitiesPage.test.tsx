import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import ActivitiesPage from "./ActivitiesPage";
import { OrgFeatureProvider } from "../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../lib/org/orgSettingsCache";
import { clearSession } from "../../lib/session/session";
import type { OrgRole } from "../../lib/types";
import { featureSettings, orgSettings } from "../../test/features";
import { signIn } from "../../test/fixtures";
import { blurControlsWhenDisabled } from "../../test/blurOnDisable";
import { API, server, setupMswServer } from "../../test/msw";

setupMswServer();
blurControlsWhenDisabled();

interface TypeRecord {
  id: string;
  name: string;
  billable: boolean;
  paid: boolean;
  productive: boolean;
  systemKey: string | null;
  archivedAt: string | null;
}

interface TaskRecord {
  id: string;
  name: string;
  isDefault: boolean;
  defaultBillable: boolean;
  defaultHourlyRateMinor: number | null;
  entryTypeId: string | null;
  entryTypeName: string | null;
  entryTypeBillable: boolean;
  entryTypePaid: boolean;
  entryTypeProductive: boolean;
  phaseIds: string[];
  phaseNames: string[];
  archivedAt: string | null;
}

const BILLABLE: TypeRecord = { id: "t-bill", name: "Billable work", billable: true, paid: true, productive: true, systemKey: "billable_work", archivedAt: null };
const INTERNAL: TypeRecord = { id: "t-int", name: "Internal work", billable: false, paid: true, productive: true, systemKey: "internal_work", archivedAt: null };
const OLD_TYPE: TypeRecord = { id: "t-old", name: "Overtime", billable: true, paid: false, productive: false, systemKey: null, archivedAt: "2026-01-01T00:00:00Z" };

function task(id: string, name: string, type: TypeRecord | null, extra: Partial<TaskRecord> = {}): TaskRecord {
  return {
    id,
    name,
    isDefault: false,
    defaultBillable: type?.billable ?? true,
    defaultHourlyRateMinor: null,
    entryTypeId: type?.id ?? null,
    entryTypeName: type?.name ?? null,
    entryTypeBillable: type?.billable ?? true,
    entryTypePaid: type?.paid ?? true,
    entryTypeProductive: type?.productive ?? true,
    phaseIds: [],
    phaseNames: [],
    archivedAt: null,
    ...extra,
  };
}

const PHASES = [
  { id: "p-build", name: "Build", sortOrder: 0, archivedAt: null },
  { id: "p-build-2", name: "build", sortOrder: 1, archivedAt: null },
  { id: "p-launch", name: "Launch", sortOrder: 2, archivedAt: null },
];

interface Call {
  method: string;
  path: string;
  body?: unknown;
}

/** An in-memory Service for the page: lists, writes that change them, and refusals on request. */
function serve({ failPatch = false, holdPatch }: { failPatch?: boolean; /** Every PATCH answers once this settles. */ holdPatch?: Promise<void> } = {}) {
  const calls: Call[] = [];
  const types: TypeRecord[] = [BILLABLE, INTERNAL, OLD_TYPE].map((t) => ({ ...t }));
  const tasks: TaskRecord[] = [
    task("a-design", "Design", BILLABLE, { isDefault: true }),
    task("a-legacy", "Legacy work", null, { defaultBillable: false, entryTypeBillable: false }),
    task("a-meet", "Client meeting", BILLABLE, { archivedAt: "2026-02-01T00:00:00Z", defaultHourlyRateMinor: 12000, phaseIds: ["p-launch"], phaseNames: ["Launch"] }),
  ];
  const record = async (request: Request) => {
    const url = new URL(request.url);
    const text = request.method === "GET" ? "" : await request.text();
    calls.push({ method: request.method, path: url.pathname.replace("/api", "") + url.search, body: text ? JSON.parse(text) : undefined });
  };
  const byStatus = <T extends { archivedAt: string | null }>(list: T[], request: Request) => {
    const status = new URL(request.url).searchParams.get("status");
    return list.filter((t) => status === "all" || (status === "archived" ? !!t.archivedAt : !t.archivedAt));
  };
  const refused = () => HttpResponse.json({ error: "bad_request", message: "" }, { status: 500 });
  server.use(
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings())),
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings())),
    http.get(`${API}/phases/catalog`, async ({ request }) => {
      await record(request);
      return HttpResponse.json(PHASES);
    }),
    http.get(`${API}/tasks`, async ({ request }) => {
      await record(request);
      return HttpResponse.json(byStatus(tasks, request));
    }),
    http.post(`${API}/tasks`, async ({ request }) => {
      await record(request);
      const body = calls.at(-1)!.body as { name: string; entry_type_id: string };
      const created = task("a-new", body.name, types.find((t) => t.id === body.entry_type_id) ?? null);
      tasks.push(created);
      return HttpResponse.json(created, { status: 201 });
    }),
    http.patch(`${API}/tasks/:id`, async ({ request, params }) => {
      await record(request);
      await holdPatch;
      if (failPatch) return refused();
      const body = calls.at(-1)!.body as { entry_type_id?: string; phase_ids?: string[]; default_hourly_rate_minor?: number | null };
      const index = tasks.findIndex((t) => t.id === params.id);
      const type = types.find((t) => t.id === body.entry_type_id);
      tasks[index] = {
        ...tasks[index],
        ...(type && task(tasks[index].id, tasks[index].name, type)),
        ...(body.phase_ids && { phaseIds: body.phase_ids }),
        ...(body.default_hourly_rate_minor !== undefined && { defaultHourlyRateMinor: body.default_hourly_rate_minor }),
      };
      return HttpResponse.json(tasks[index]);
    }),
    http.delete(`${API}/tasks/:id`, async ({ request, params }) => {
      await record(request);
      tasks.find((t) => t.id === params.id)!.archivedAt = "2026-03-01T00:00:00Z";
      return new HttpResponse(null, { status: 204 });
    }),
    http.post(`${API}/tasks/:id/unarchive`, async ({ request, params }) => {
      await record(request);
      tasks.find((t) => t.id === params.id)!.archivedAt = null;
      return new HttpResponse(null, { status: 204 });
    }),
    http.get(`${API}/entry-types`, async ({ request }) => {
      await record(request);
      return HttpResponse.json(byStatus(types, request));
    }),
    http.patch(`${API}/entry-types/:id`, async ({ request, params }) => {
      await record(request);
      await holdPatch;
      const type = types.find((t) => t.id === params.id)!;
      Object.assign(type, calls.at(-1)!.body);
      return HttpResponse.json(type);
    }),
    http.post(`${API}/entry-types`, async ({ request }) => {
      await record(request);
      const body = calls.at(-1)!.body as Omit<TypeRecord, "id" | "systemKey" | "archivedAt">;
      const created: TypeRecord = { ...body, id: `t-${types.length}`, systemKey: null, archivedAt: null };
      types.push(created);
      return HttpResponse.json(created, { status: 201 });
    }),
  );
  return calls;
}

function renderPage(role: OrgRole = "admin") {
  signIn("t", { role });
  return render(
    <MemoryRouter>
      <OrgFeatureProvider>
        <ActivitiesPage />
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}

const writes = (calls: Call[]) => calls.filter((c) => c.method !== "GET");
const row = (name: string) => screen.getByRole("row", { name: new RegExp(`^${name}`) });

beforeEach(() => {
  clearSession();
  localStorage.clear();
  resetOrgSettingsCache();
});

describe("the activity table", () => {
  test("active rows first, then archived ones read-only; legacy activities read from their billable default", async () => {
    serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByRole("rowheader", { name: /Design/ });
    expect(within(row("Design")).getByText("default")).toBeInTheDocument();
    expect(within(row("Design")).getByText("Billable · Paid · Productive")).toBeInTheDocument();
    expect(within(row("Legacy work")).getByRole("combobox", { name: "Entry type for Legacy work" })).toHaveDisplayValue("Legacy default");
    expect(within(row("Legacy work")).getByText("Non-billable · Paid · Productive")).toBeInTheDocument();
    // Archived types are not offered to an activity that does not have one.
    expect(within(row("Design")).queryByRole("option", { name: /Overtime/ })).not.toBeInTheDocument();

    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "All statuses");
    const archived = await screen.findByRole("row", { name: /^Client meeting/ });
    expect(screen.getAllByRole("rowheader").map((h) => h.textContent)).toEqual(["Design default", "Legacy work", "Client meeting Archived"]);
    expect(within(archived).getByText("Billable work")).toBeInTheDocument();
    expect(within(archived).getByText("Launch")).toBeInTheDocument();
    expect(within(archived).getByText(/120\.00/)).toBeInTheDocument();
    expect(within(archived).queryByRole("combobox")).not.toBeInTheDocument();
    expect(within(archived).getByRole("button", { name: "Unarchive Client meeting" })).toBeInTheDocument();
  });

  test("the status is remembered for the person and asked of the Service", async () => {
    const calls = serve();
    const user = userEvent.setup();
    const { unmount } = renderPage();
    await screen.findByRole("rowheader", { name: /Design/ });
    expect(calls.filter((c) => c.path.startsWith("/tasks"))).toEqual([{ method: "GET", path: "/tasks" }]);
    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "Archived");
    await screen.findByRole("rowheader", { name: /Client meeting/ });
    expect(calls.at(-2)).toEqual({ method: "GET", path: "/tasks?status=archived" });
    unmount();
    renderPage();
    expect(screen.getByRole("combobox", { name: "Status" })).toHaveValue("archived");
    await screen.findByRole("rowheader", { name: /Client meeting/ });
    expect(screen.queryByRole("rowheader", { name: /Design/ })).not.toBeInTheDocument();
  });

  test.each([
    [
      "entry type",
      async (user: ReturnType<typeof userEvent.setup>) => user.selectOptions(screen.getByRole("combobox", { name: "Entry type for Design" }), "Internal work"),
      { entry_type_id: "t-int" },
      () => expect(within(row("Design")).getByText("Non-billable · Paid · Productive")).toBeInTheDocument(),
    ],
    [
      "phases",
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.click(screen.getByRole("button", { name: "Phases for Design" }));
        await user.click(within(screen.getByRole("group", { name: "Phases for Design" })).getByRole("checkbox", { name: "Launch" }));
      },
      { phase_ids: ["p-launch"] },
      () => expect(screen.getByRole("button", { name: "Phases for Design" })).toHaveAccessibleDescription("Launch"),
    ],
    [
      "rate",
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.type(screen.getByRole("textbox", { name: "Default rate for Design" }), "95.5");
        await user.click(screen.getByRole("button", { name: "Save rate for Design" }));
      },
      { default_hourly_rate_minor: 9550 },
      () => expect(screen.getByRole("textbox", { name: "Default rate for Design" })).toHaveValue("95.50"),
    ],
  ])("a changed %s is saved at once as its own field", async (_field, change, body, shows) => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByRole("rowheader", { name: /Design/ });
    await change(user);
    await waitFor(() => expect(writes(calls)).toEqual([{ method: "PATCH", path: "/tasks/a-design", body }]));
    await waitFor(shows);
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  test.each([
    [
      "entry type",
      async (user: ReturnType<typeof userEvent.setup>) => user.selectOptions(screen.getByRole("combobox", { name: "Entry type for Design" }), "Internal work"),
      "Failed to update activity entry type",
      () => {
        expect(screen.getByRole("combobox", { name: "Entry type for Design" })).toHaveDisplayValue("Billable work");
        expect(within(row("Design")).getByText("Billable · Paid · Productive")).toBeInTheDocument();
      },
    ],
    [
      "phases",
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.click(screen.getByRole("button", { name: "Phases for Design" }));
        await user.click(within(screen.getByRole("group", { name: "Phases for Design" })).getByRole("checkbox", { name: "Launch" }));
      },
      "Failed to update activity phase",
      () => {
        expect(screen.getByRole("button", { name: "Phases for Design" })).toHaveAccessibleDescription("Any phase");
        expect(within(screen.getByRole("group", { name: "Phases for Design" })).getByRole("checkbox", { name: "Launch" })).not.toBeChecked();
      },
    ],
    [
      "rate",
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.type(screen.getByRole("textbox", { name: "Default rate for Design" }), "95");
        await user.click(screen.getByRole("button", { name: "Save rate for Design" }));
      },
      "Failed to update activity rate",
      // The typed rate stays, so nothing typed is lost.
      () => expect(screen.getByRole("textbox", { name: "Default rate for Design" })).toHaveValue("95"),
    ],
  ])("a refused %s save shows why and restores what the Service holds", async (_field, change, message, restored) => {
    serve({ failPatch: true });
    const user = userEvent.setup();
    renderPage();
    await screen.findByRole("rowheader", { name: /Design/ });
    await change(user);
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    restored();
  });

  test("answers that arrive out of order leave the row on the newest choice", async () => {
    serve();
    const releases: (() => void)[] = [];
    server.use(
      http.patch(`${API}/tasks/a-design`, async ({ request }) => {
        const body = (await request.json()) as { entry_type_id: string };
        await new Promise<void>((resolve) => releases.push(resolve));
        return HttpResponse.json(task("a-design", "Design", body.entry_type_id === INTERNAL.id ? INTERNAL : BILLABLE, { isDefault: true }));
      }),
    );
    const user = userEvent.setup();
    renderPage();
    const picker = await screen.findByRole("combobox", { name: "Entry type for Design" });
    await user.selectOptions(picker, "Internal work");
    await user.selectOptions(picker, "Billable work");
    await waitFor(() => expect(releases).toHaveLength(2));
    releases[1]!();
    await waitFor(() => expect(within(row("Design")).getByText("Billable · Paid · Productive")).toBeInTheDocument());
    releases[0]!();
    // The older answer, now out of date, must not put its choice back. One
    // turn of the event loop lets the page apply it (without the guard this
    // check fails).
    await new Promise((resolve) => setTimeout(resolve, 0));
    await waitFor(() => expect(picker).toHaveDisplayValue("Billable work"));
    expect(within(row("Design")).getByText("Billable · Paid · Productive")).toBeInTheDocument();
  });

  test("Enter pressed again while the rate is saving sends no second save", async () => {
    let release!: () => void;
    const calls = serve({ holdPatch: new Promise<void>((resolve) => (release = resolve)) });
    const user = userEvent.setup();
    renderPage();
    const rate = await screen.findByRole("textbox", { name: "Default rate for Design" });
    await user.type(rate, "95{Enter}");
    await waitFor(() => expect(writes(calls)).toHaveLength(1));
    await user.type(rate, "{Enter}{Enter}");
    release();
    await waitFor(() => expect(rate).toHaveValue("95.00"));
    expect(writes(calls)).toEqual([{ method: "PATCH", path: "/tasks/a-design", body: { default_hourly_rate_minor: 9500 } }]);
  });

  test.each(["-5", "abc"])("the rate %j is refused before any call", async (typed) => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage();
    await user.type(await screen.findByRole("textbox", { name: "Default rate for Design" }), typed);
    await user.click(screen.getByRole("button", { name: "Save rate for Design" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Enter a non-negative default rate for Design");
    expect(writes(calls)).toEqual([]);
  });

  test("archiving asks first, cancelling sends nothing, and unarchiving brings the row back", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage();
    await user.click(await screen.findByRole("button", { name: "Archive Design" }));
    await user.click(within(screen.getByRole("alertdialog", { name: "Archive “Design”?" })).getByRole("button", { name: "Cancel" }));
    expect(writes(calls)).toEqual([]);
    await user.click(screen.getByRole("button", { name: "Archive Design" }));
    const dialog = screen.getByRole("alertdialog", { name: "Archive “Design”?" });
    expect(dialog).toHaveAccessibleDescription("The activity will no longer be available for new entries or allocations. Existing time history is retained.");
    await user.click(within(dialog).getByRole("button", { name: "Archive activity" }));
    await waitFor(() => expect(screen.queryByRole("rowheader", { name: /Design/ })).not.toBeInTheDocument());
    expect(writes(calls)).toEqual([{ method: "DELETE", path: "/tasks/a-design", body: undefined }]);

    await user.selectOptions(screen.getByRole("combobox", { name: "Status" }), "Archived");
    await user.click(await screen.findByRole("button", { name: "Unarchive Design" }));
    await waitFor(() => expect(screen.queryByRole("rowheader", { name: /Design/ })).not.toBeInTheDocument());
    expect(writes(calls).at(-1)).toEqual({ method: "POST", path: "/tasks/a-design/unarchive", body: undefined });
  });

  test.each([
    [{ error: "forbidden", message: "Activities are hidden" }, "Activities are hidden"],
    [{}, "Failed to load activities"],
  ])("a failed load (%j) reads %j", async (reply, message) => {
    serve();
    server.use(http.get(`${API}/tasks`, () => HttpResponse.json(reply, { status: 500 })));
    renderPage();
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
  });

  test("a member reads the activities and entry types without any way to change them", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage("member");
    await screen.findByRole("rowheader", { name: /Design/ });
    expect(screen.queryByRole("button", { name: "+ New activity" })).not.toBeInTheDocument();
    expect(screen.getAllByRole("columnheader").map((c) => c.textContent)).toEqual(["Activity", "Entry type", "Phases"]);
    expect(within(row("Design")).queryByRole("combobox")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Manage entry types" }));
    const card = screen.getByRole("region", { name: "Entry types" });
    expect(within(card).queryByRole("textbox")).not.toBeInTheDocument();
    expect(within(card).queryByRole("button")).not.toBeInTheDocument();
    expect(writes(calls)).toEqual([]);
  });
});

describe("creating an activity", () => {
  test("the form starts on billable work, offers each phase name once, suggests from every status and sends the body", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByRole("rowheader", { name: /Design/ });
    await user.click(screen.getByRole("button", { name: "+ New activity" }));
    const form = screen.getByRole("form", { name: "New activity" });
    const name = within(form).getByRole("textbox", { name: "Activity name" });
    expect(name).toHaveFocus();
    expect(within(form).getByRole("combobox", { name: "Entry type" })).toHaveDisplayValue("Billable work");
    expect(within(form).getAllByRole("option").map((o) => o.textContent)).toEqual(["Billable work", "Internal work"]);
    const phases = within(form).getByRole("group", { name: "Available for" });
    expect(within(phases).getAllByRole("checkbox").map((c) => c.closest("label")!.textContent)).toEqual(["Build", "Launch"]);

    // The archived activity is known only from the list of every status.
    await waitFor(() => expect(calls).toContainEqual({ method: "GET", path: "/tasks?status=all" }));
    await user.type(name, "Client mtg");
    expect(within(form).getByRole("status")).toHaveTextContent("Similar existing activities: Client meeting (archived)");
    await user.clear(name);
    await user.type(name, "UX");
    expect(within(form).getByRole("status")).toHaveTextContent(/^$/);

    await user.clear(name);
    await user.type(name, " Research ");
    await user.type(within(form).getByRole("textbox", { name: "Default rate (AUD)" }), "150.5");
    await user.selectOptions(within(form).getByRole("combobox", { name: "Entry type" }), "Internal work");
    expect(within(form).getByText("Non-billable · Paid · Productive")).toBeInTheDocument();
    await user.click(within(phases).getByRole("checkbox", { name: "Launch" }));
    await user.click(within(form).getByRole("button", { name: "Create activity" }));

    await waitFor(() =>
      expect(writes(calls)).toEqual([
        { method: "POST", path: "/tasks", body: { name: "Research", entry_type_id: "t-int", default_hourly_rate_minor: 15050, phase_ids: ["p-launch"] } },
      ]),
    );
    expect(await screen.findByRole("rowheader", { name: "Research" })).toBeInTheDocument();
    expect(screen.queryByRole("form", { name: "New activity" })).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "+ New activity" })).toHaveFocus();
  });

  test("a blank name is refused before any call", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage();
    await user.click(await screen.findByRole("button", { name: "+ New activity" }));
    await user.click(screen.getByRole("button", { name: "Create activity" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Activity name required");
    expect(writes(calls)).toEqual([]);
  });
});

describe("the entry types card", () => {
  test("a new type is sent with its flags, and the add row returns to Billable off, Paid and Productive on", async () => {
    const calls = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByRole("rowheader", { name: /Design/ });
    await user.click(screen.getByRole("button", { name: "Manage entry types" }));
    const add = within(screen.getByRole("region", { name: "Entry types" })).getByRole("form", { name: "Add entry type" });
    const flags = () => ["Billable", "Paid", "Productive"].map((label) => (within(add).getByRole("checkbox", { name: label }) as HTMLInputElement).checked);
    expect(flags()).toEqual([false, true, true]);

    await user.click(within(add).getByRole("button", { name: "Add entry type" }));
    expect(await within(add).findByRole("alert")).toHaveTextContent("Entry type name required");
    expect(writes(calls)).toEqual([]);

    await user.type(within(add).getByRole("textbox", { name: "New entry type" }), " Volunteer work ");
    await user.click(within(add).getByRole("checkbox", { name: "Billable" }));
    await user.click(within(add).getByRole("checkbox", { name: "Productive" }));
    await user.click(within(add).getByRole("button", { name: "Add entry type" }));
    await waitFor(() =>
      expect(writes(calls)).toEqual([{ method: "POST", path: "/entry-types", body: { name: "Volunteer work", billable: true, paid: true, productive: false } }]),
    );
    expect(await screen.findByRole("textbox", { name: "Entry type name for Volunteer work" })).toBeInTheDocument();
    expect(flags()).toEqual([false, true, true]);
    expect(within(add).getByRole("textbox", { name: "New entry type" })).toHaveValue("");
    // The new type is offered to activities at once.
    expect(within(screen.getByRole("combobox", { name: "Entry type for Design" })).getByRole("option", { name: "Volunteer work" })).toBeInTheDocument();
  });

  test("archived types are read-only; preconfigured ones are marked", async () => {
    serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByRole("rowheader", { name: /Design/ });
    await user.click(screen.getByRole("button", { name: "Manage entry types" }));
    const card = screen.getByRole("region", { name: "Entry types" });
    const overtime = within(card).getByRole("row", { name: /Overtime/ });
    expect(within(overtime).queryByRole("textbox")).not.toBeInTheDocument();
    expect(within(overtime).getAllByRole("checkbox").every((c) => (c as HTMLInputElement).disabled)).toBe(true);
    expect(within(overtime).getByRole("button", { name: "Unarchive Overtime" })).toBeInTheDocument();
    expect(within(card).getAllByText("preconfigured")).toHaveLength(2);
    const name = within(card).getByRole("textbox", { name: "Entry type name for Internal work" });
    await user.clear(name);
    expect(within(card).getByRole("button", { name: "Save Internal work" })).toBeDisabled();
  });

  test.each([
    ["Enter in the name", async (user: ReturnType<typeof userEvent.setup>) => user.keyboard("{Enter}"), "Entry type name for Internal work 2"],
    ["Save", async (user: ReturnType<typeof userEvent.setup>) => user.click(screen.getByRole("button", { name: "Save Internal work" })), "Save Internal work 2"],
  ])("a save by %s keeps focus in its row, and Enter again while it runs sends nothing more", async (_how, trigger, focused) => {
    let release!: () => void;
    const calls = serve({ holdPatch: new Promise<void>((resolve) => (release = resolve)) });
    const user = userEvent.setup();
    renderPage();
    await screen.findByRole("rowheader", { name: /Design/ });
    await user.click(screen.getByRole("button", { name: "Manage entry types" }));
    const card = screen.getByRole("region", { name: "Entry types" });
    const name = within(card).getByRole("textbox", { name: "Entry type name for Internal work" });
    await user.type(name, " 2");
    await trigger(user);
    await waitFor(() => expect(writes(calls)).toHaveLength(1));
    await user.type(name, "{Enter}{Enter}");
    release();

    const saved = await within(card).findByRole("textbox", { name: "Entry type name for Internal work 2" });
    expect(saved).toHaveValue("Internal work 2");
    await waitFor(() => expect(within(card).getByRole(focused.startsWith("Save") ? "button" : "textbox", { name: focused })).toHaveFocus());
    expect(writes(calls)).toEqual([{ method: "PATCH", path: "/entry-types/t-int", body: { name: "Internal work 2", billable: false, paid: true, productive: true } }]);
  });
});
