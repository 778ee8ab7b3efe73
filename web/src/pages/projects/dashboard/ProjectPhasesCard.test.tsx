import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import { API, server, setupMswServer } from "../../../test/msw";
import { dashboardAnswer, PROJECT_ID } from "./dashboardFixture";
import type { DashboardView } from "./dashboardContext";
import { ProjectPhasesCard } from "./ProjectPhasesCard";
import type { Project } from "../../../lib/projects/project";
import * as pricingApi from "../../../lib/phases/pricingApi";

setupMswServer();

interface Phase {
  id: string;
  name: string;
  sortOrder: number;
}

const FOUR: Phase[] = [
  { id: "p1", name: "Discovery", sortOrder: 0 },
  { id: "p2", name: "Design", sortOrder: 1 },
  { id: "p3", name: "Build", sortOrder: 2 },
  { id: "p4", name: "Launch", sortOrder: 3 },
];

interface Sent {
  method: string;
  path: string;
  body: Record<string, unknown> | undefined;
}

interface Setup {
  phases?: Phase[];
  /** Answers of GET /projects/{id}/phases after the first, in turn; a string fails with that status. */
  reloads?: (Phase[] | number)[];
  reorder?: () => Response;
  scopes?: unknown[];
  /** Answers of GET /projects/{id}/commercial-scopes in turn, the last repeating; a promise answers when it settles. */
  scopeReads?: (unknown[] | Promise<unknown[]>)[];
  /** Held answers of PATCH /phases/{id} and POST /clients/{id}/commercial-terms, in turn; a Response settles as that answer. */
  holdWrites?: Promise<Response | void>[];
}

/** A promise the test settles when it chooses. */
function deferred<T = Response | void>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((settle) => {
    resolve = settle;
  });
  return { promise, resolve };
}

/** The Service as the card reads and writes it; records every write. */
function serve({ phases = FOUR, reloads = [], reorder, scopes = [], scopeReads = [scopes], holdWrites = [] }: Setup = {}) {
  const sent: Sent[] = [];
  let phaseReads = 0;
  let scopeReadCount = 0;
  const held = [...holdWrites];
  const record = async (request: Request) => {
    const text = await request.text();
    sent.push({ method: request.method, path: new URL(request.url).pathname.replace("/api", ""), body: text ? (JSON.parse(text) as Record<string, unknown>) : undefined });
  };
  server.use(
    http.get(`${API}/projects/:id/phases`, () => {
      phaseReads += 1;
      const answer = phaseReads === 1 ? phases : reloads[phaseReads - 2];
      if (typeof answer === "number") return HttpResponse.json({ error: "Unavailable" }, { status: answer });
      return HttpResponse.json((answer ?? phases).map((p) => ({ ...p, projectId: PROJECT_ID })));
    }),
    http.get(`${API}/phases/catalog`, () => HttpResponse.json([...FOUR, { id: "p5", name: "Support", sortOrder: 4 }].map((p) => ({ ...p, archivedAt: null })))),
    http.get(`${API}/projects/:id/commercial-scopes`, async () => HttpResponse.json(await scopeReads[Math.min(scopeReadCount++, scopeReads.length - 1)])),
    http.post(`${API}/projects/:id/phases/reorder`, async ({ request }) => {
      await record(request);
      if (reorder) return reorder();
      const ids = sent[sent.length - 1]!.body!.ids as string[];
      return HttpResponse.json(ids.map((id, index) => ({ id, name: FOUR.find((p) => p.id === id)!.name, sortOrder: index, projectId: PROJECT_ID })));
    }),
    http.post(`${API}/projects/:id/phases/:phaseId`, async ({ request }) => {
      await record(request);
      return new HttpResponse(null, { status: 204 });
    }),
    http.post(`${API}/projects/:id/phases`, async ({ request }) => {
      await record(request);
      return HttpResponse.json({ id: "p-new", projectId: PROJECT_ID, name: sent[sent.length - 1]!.body!.name, sortOrder: 9 }, { status: 201 });
    }),
    http.delete(`${API}/projects/:id/phases/:phaseId`, async ({ request }) => {
      await record(request);
      return new HttpResponse(null, { status: 204 });
    }),
    http.patch(`${API}/phases/:id`, async ({ request, params }) => {
      await record(request);
      const answer = await held.shift();
      if (answer) return answer;
      return HttpResponse.json({ id: params.id, name: sent[sent.length - 1]!.body!.name, sortOrder: 0, archivedAt: null });
    }),
    http.post(`${API}/clients/:clientId/commercial-terms`, async ({ request }) => {
      await record(request);
      const answer = await held.shift();
      if (answer) return answer;
      return HttpResponse.json({}, { status: 201 });
    }),
  );
  return { sent, phaseReads: () => phaseReads };
}

function renderCard(project: Partial<Project> = {}) {
  const dashboard = dashboardAnswer({}, project);
  const view: DashboardView = {
    dashboard,
    project: dashboard.project,
    isManager: true,
    enabled: () => true,
    phasesAvailable: true,
    reload: () => Promise.resolve(),
    showTime: () => undefined,
  };
  return render(
    <MemoryRouter>
      <ProjectPhasesCard view={view} />
    </MemoryRouter>,
  );
}

// Names in table order, read from the handles (a row being renamed shows a field instead).
const rowNames = () =>
  within(screen.getByRole("region", { name: "Project phases table" }))
    .getAllByRole("button", { name: /^Reorder / })
    .map((button) => /^Reorder (.*), position/.exec(button.getAttribute("aria-label") ?? "")?.[1]);

const handle = (name: RegExp) => screen.getByRole("button", { name });

// jsdom lays nothing out; the keyboard sensor finds the row above or below
// by position, so each table row is given a height and a place by its index.
beforeEach(() => {
  vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (this: Element) {
    const row = this.closest("tr");
    const index = row?.parentElement ? Array.from(row.parentElement.children).indexOf(row) : 0;
    const top = row ? 100 + index * 40 : 0;
    return { x: 0, y: top, top, left: 0, width: 600, height: row ? 40 : 0, right: 600, bottom: top + (row ? 40 : 0), toJSON: () => ({}) } as DOMRect;
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

const liveRegion = () => document.querySelector<HTMLElement>("[id^='DndLiveRegion']");

describe("keyboard reordering", () => {
  it("Space picks the third phase up, arrows move it, Space drops it first: announced, sent with the old order, focus back on its handle", async () => {
    const served = serve();
    const user = userEvent.setup();
    renderCard();
    await screen.findByText("Build");
    await waitFor(() =>
      expect(document.getElementById(handle(/^Reorder Build/).getAttribute("aria-describedby")!)).toHaveTextContent(
        "To reorder a phase, press Space. Use the arrow keys to move it, then press Space to drop or Escape to cancel.",
      ),
    );

    handle(/^Reorder Build, position 3 of 4$/).focus();
    await user.keyboard(" ");
    await waitFor(() => expect(liveRegion()).toHaveTextContent("Picked up Build. Position 3 of 4."));
    await user.keyboard("{ArrowUp}");
    await waitFor(() => expect(liveRegion()).toHaveTextContent("Moved Build. Position 2 of 4."));
    await user.keyboard("{ArrowUp}");
    await waitFor(() => expect(liveRegion()).toHaveTextContent("Moved Build. Position 1 of 4."));
    await user.keyboard(" ");
    await waitFor(() => expect(liveRegion()).toHaveTextContent("Dropped Build. Position 1 of 4."));

    await waitFor(() => expect(served.sent).toHaveLength(1));
    expect(served.sent[0]).toEqual({
      method: "POST",
      path: `/projects/${PROJECT_ID}/phases/reorder`,
      body: { expected_ids: ["p1", "p2", "p3", "p4"], ids: ["p3", "p1", "p2", "p4"] },
    });
    await waitFor(() => expect(handle(/^Reorder Build, position 1 of 4$/)).toHaveFocus());
    expect(rowNames()).toEqual(["Build", "Discovery", "Design", "Launch"]);
  });

  it("Escape cancels: nothing is sent, the order stays and the handle keeps focus", async () => {
    const served = serve();
    const user = userEvent.setup();
    renderCard();
    await screen.findByText("Build");
    handle(/^Reorder Design/).focus();
    await user.keyboard(" ");
    await user.keyboard("{ArrowDown}");
    await waitFor(() => expect(liveRegion()).toHaveTextContent("Moved Design. Position 3 of 4."));
    await user.keyboard("{Escape}");
    await waitFor(() => expect(liveRegion()).toHaveTextContent("Reordering cancelled. Design. Position 2 of 4."));
    expect(served.sent).toEqual([]);
    expect(rowNames()).toEqual(["Discovery", "Design", "Build", "Launch"]);
    await waitFor(() => expect(handle(/^Reorder Design, position 2 of 4$/)).toHaveFocus());
  });

  it("a single phase cannot be reordered and says why", async () => {
    serve({ phases: [FOUR[0]!] });
    renderCard();
    const only = await screen.findByRole("button", { name: "Reorder Discovery, position 1 of 1" });
    expect(only).toBeDisabled();
    expect(only).toHaveAttribute("title", "Add another phase to enable reordering");
  });
});

describe("a refused reorder", () => {
  const refused = () => HttpResponse.json({ error: "The phase order changed; reload and try again" }, { status: 409 });
  const withoutDesign = [FOUR[0]!, { ...FOUR[2]!, sortOrder: 1 }, { ...FOUR[3]!, sortOrder: 2 }];

  it.each<[string, (Phase[] | number)[], string[], string]>([
    [
      "shows the Service's order and drops the rename of a phase someone removed",
      [withoutDesign],
      ["Discovery", "Build", "Launch"],
      "The phase order changed; reload and try again The phase being renamed was removed; its draft could not be applied.",
    ],
    [
      "keeps the previous order when the reload fails too",
      [503],
      ["Discovery", "Design", "Build", "Launch"],
      "The phase order changed; reload and try again Failed to refresh phase order; showing the previous order.",
    ],
  ])("%s", async (_case, reloads, order, message) => {
    const served = serve({ reloads, reorder: refused });
    const user = userEvent.setup();
    renderCard();
    await screen.findByText("Build");
    await user.click(screen.getByRole("button", { name: "Rename Design" }));
    await user.type(screen.getByRole("textbox", { name: "Name of Design" }), " draft");

    handle(/^Reorder Launch/).focus();
    await user.keyboard(" ");
    await user.keyboard("{ArrowUp}");
    await waitFor(() => expect(liveRegion()).toHaveTextContent("Moved Launch. Position 3 of 4."));
    await user.keyboard(" ");

    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(rowNames()).toEqual(order);
    expect(served.phaseReads()).toBe(2);
    const renameOpen = screen.queryByRole("textbox", { name: "Name of Design" });
    if (order.includes("Design")) expect(renameOpen).toHaveValue("Design draft");
    else expect(renameOpen).toBeNull();
    await waitFor(() => expect(handle(/^Reorder Launch/)).toHaveFocus());
  });
});

describe("attaching, creating and removing", () => {
  it("attaches a catalog phase, creates one after the last, and removes one after asking; focus stays in the table", async () => {
    const served = serve({ phases: FOUR.slice(0, 3) });
    const user = userEvent.setup();
    renderCard();
    await screen.findByText("Build");
    const picker = screen.getByRole("combobox", { name: "Add existing phase" });
    expect(within(picker).getAllByRole("option").map((o) => o.textContent)).toEqual(["Select phase…", "Launch", "Support"]);

    await user.selectOptions(picker, "Launch");
    await user.click(screen.getByRole("button", { name: "+ Add to project" }));
    await waitFor(() => expect(rowNames()).toEqual(["Discovery", "Design", "Build", "Launch"]));
    expect(within(picker).getAllByRole("option").map((o) => o.textContent)).toEqual(["Select phase…", "Support"]);

    await user.click(screen.getByRole("button", { name: "+ Add phase" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Phase name required");
    await user.type(screen.getByRole("textbox", { name: "New phase" }), "  Hypercare ");
    await user.click(screen.getByRole("button", { name: "+ Add phase" }));
    await waitFor(() => expect(rowNames()).toEqual(["Discovery", "Design", "Build", "Launch", "Hypercare"]));

    await user.click(screen.getByRole("button", { name: "Remove Design" }));
    const dialog = screen.getByRole("alertdialog", { name: "Remove phase “Design”?" });
    expect(dialog).toHaveTextContent("The phase will be unassigned from this project. Existing time history is retained.");
    await user.click(within(dialog).getByRole("button", { name: "Remove phase" }));
    await waitFor(() => expect(rowNames()).toEqual(["Discovery", "Build", "Launch", "Hypercare"]));
    // Its own Remove went with the row: the next row's takes focus, the one before at the end.
    await waitFor(() => expect(screen.getByRole("button", { name: "Remove Build" })).toHaveFocus());
    await user.click(screen.getByRole("button", { name: "Remove Hypercare" }));
    await user.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Remove phase" }));
    await waitFor(() => expect(rowNames()).toEqual(["Discovery", "Build", "Launch"]));
    await waitFor(() => expect(screen.getByRole("button", { name: "Remove Launch" })).toHaveFocus());

    expect(served.sent).toEqual([
      { method: "POST", path: `/projects/${PROJECT_ID}/phases/p4`, body: undefined },
      { method: "POST", path: `/projects/${PROJECT_ID}/phases`, body: { name: "Hypercare", sort_order: 4 } },
      { method: "DELETE", path: `/projects/${PROJECT_ID}/phases/p2`, body: undefined },
      { method: "DELETE", path: `/projects/${PROJECT_ID}/phases/p-new`, body: undefined },
    ]);
  });
});

describe("renaming", () => {
  it("Enter saves the trimmed name; Escape leaves it as it was; focus returns to Rename", async () => {
    const served = serve();
    const user = userEvent.setup();
    renderCard();
    await screen.findByText("Build");

    await user.click(screen.getByRole("button", { name: "Rename Build" }));
    const field = screen.getByRole("textbox", { name: "Name of Build" });
    await user.clear(field);
    await user.type(field, "  Construction  {Enter}");
    await waitFor(() => expect(rowNames()).toEqual(["Discovery", "Design", "Construction", "Launch"]));
    expect(served.sent).toEqual([{ method: "PATCH", path: "/phases/p3", body: { name: "Construction" } }]);
    await waitFor(() => expect(screen.getByRole("button", { name: "Rename Construction" })).toHaveFocus());

    await user.click(screen.getByRole("button", { name: "Rename Launch" }));
    await user.type(screen.getByRole("textbox", { name: "Name of Launch" }), " later{Escape}");
    expect(screen.queryByRole("textbox", { name: "Name of Launch" })).toBeNull();
    expect(screen.getByRole("button", { name: "Rename Launch" })).toHaveFocus();
    expect(rowNames()).toEqual(["Discovery", "Design", "Construction", "Launch"]);
    expect(served.sent).toHaveLength(1);
  });
});

/** Build's scope, inheriting the project's time and materials unless changed. */
const buildScope = (overrides: Record<string, unknown> = {}) => ({
  id: "scope-build",
  projectId: PROJECT_ID,
  phaseId: "p3",
  name: "Build",
  scopeKind: "phase",
  inheritsTerms: true,
  setupState: "active",
  effectiveTerms: { version: 1, effectiveFrom: "2026-12-17T02:00:00.000Z", pricingModel: "time_and_materials", billBy: "project", invoiceBy: "actuals", hourlyRateMinor: 15000, fixedFeeMinor: null, currency: "AUD" },
  ...overrides,
});

describe("pricing", () => {
  const scope = buildScope();

  it("a fixed fee saved twice within one millisecond goes as completion with increasing instants", async () => {
    vi.spyOn(Date, "now").mockReturnValue(Date.parse("2026-12-17T02:00:00.000Z"));
    const served = serve({ scopes: [scope] });
    const user = userEvent.setup();
    renderCard();
    const row = (await screen.findByText("Build")).closest("tr")!;
    expect(row).toHaveTextContent("Project default · Time & materials");

    for (const fee of ["1200", "1300"]) {
      await user.click(screen.getByRole("button", { name: "Edit pricing for Build" }));
      const editor = screen.getByRole("form", { name: "Pricing for Build" });
      await user.selectOptions(within(editor).getByRole("combobox", { name: "Pricing model" }), "Fixed fee");
      await user.clear(within(editor).getByRole("textbox", { name: "Fixed fee (AUD)" }));
      await user.type(within(editor).getByRole("textbox", { name: "Fixed fee (AUD)" }), fee);
      await user.click(within(editor).getByRole("button", { name: "Save pricing" }));
      await waitFor(() => expect(screen.queryByRole("form", { name: "Pricing for Build" })).toBeNull());
      expect(screen.getByRole("button", { name: "Edit pricing for Build" })).toHaveFocus();
    }

    const terms = served.sent.filter((s) => s.path === "/clients/c1/commercial-terms").map((s) => s.body!);
    expect(terms).toEqual([
      { scopeId: "scope-build", effectiveFrom: "2026-12-17T02:00:00.001Z", pricingModel: "fixed_fee", billBy: "none", invoiceBy: "completion", currency: null, fixedFeeMinor: 120000, hourlyRateMinor: null, setupState: "active" },
      { scopeId: "scope-build", effectiveFrom: "2026-12-17T02:00:00.002Z", pricingModel: "fixed_fee", billBy: "none", invoiceBy: "completion", currency: null, fixedFeeMinor: 130000, hourlyRateMinor: null, setupState: "active" },
    ]);
  });

  it("a project without a client is told to assign one; nothing is sent", async () => {
    const served = serve({ scopes: [scope] });
    const user = userEvent.setup();
    renderCard({ clientId: null });
    await screen.findByText("Build");
    await user.click(screen.getByRole("button", { name: "Edit pricing for Build" }));
    await user.click(screen.getByRole("button", { name: "Save pricing" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Assign a client before configuring commercial terms.");
    await act(async () => undefined);
    expect(served.sent).toEqual([]);
  });
});

describe("answers that arrive late", () => {
  const inherited = buildScope();
  const fixedFee = buildScope({
    inheritsTerms: false,
    effectiveTerms: { version: 2, effectiveFrom: "2026-12-17T03:00:00.000Z", pricingModel: "fixed_fee", billBy: "none", invoiceBy: "completion", hourlyRateMinor: null, fixedFeeMinor: 120000, currency: "AUD" },
  });
  const rowOf = (name: string) => screen.getByText(name, { selector: "td" }).closest("tr")!;

  it("an older scopes answer arriving after a newer one leaves the newer pricing on screen", async () => {
    const stale = deferred<unknown[]>();
    serve({ scopeReads: [[inherited], stale.promise, [fixedFee]] });
    const reads = vi.spyOn(pricingApi, "listScopePricing");
    const user = userEvent.setup();
    renderCard();
    await waitFor(() => expect(rowOf("Build")).toHaveTextContent("Project default · Time & materials"));

    // Adding Support asks for the scopes (held); creating Hypercare asks again and is answered first.
    await user.selectOptions(screen.getByRole("combobox", { name: "Add existing phase" }), "Support");
    await user.click(screen.getByRole("button", { name: "+ Add to project" }));
    await waitFor(() => expect(rowNames()).toContain("Support"));
    await user.type(screen.getByRole("textbox", { name: "New phase" }), "Hypercare");
    await user.click(screen.getByRole("button", { name: "+ Add phase" }));
    await waitFor(() => expect(rowOf("Build")).toHaveTextContent("Fixed feeA$1,200.00"));

    stale.resolve([inherited]);
    await act(async () => {
      await reads.mock.results[1]!.value;
    });
    expect(rowOf("Build")).toHaveTextContent("Fixed feeA$1,200.00");
    expect(rowOf("Build")).not.toHaveTextContent("Project default");
  });

  it.each<[string, Response | undefined]>([
    ["a rename's success", undefined],
    ["a rename's failure", HttpResponse.json({ error: "Name taken" }, { status: 409 })],
  ])("%s answered after another phase's rename opened leaves that field open and focused", async (_case, answer) => {
    const hold = deferred();
    serve({ holdWrites: [hold.promise] });
    const user = userEvent.setup();
    renderCard();
    await screen.findByText("Build");
    await user.click(screen.getByRole("button", { name: "Rename Build" }));
    await user.type(screen.getByRole("textbox", { name: "Name of Build" }), " 2{Enter}");
    await user.click(screen.getByRole("button", { name: "Rename Launch" }));
    await user.type(screen.getByRole("textbox", { name: "Name of Launch" }), " draft");

    hold.resolve(answer);
    if (answer) expect(await screen.findByRole("alert")).toHaveTextContent("Name taken");
    else await waitFor(() => expect(rowNames()).toEqual(["Discovery", "Design", "Build 2", "Launch"]));
    const field = screen.getByRole("textbox", { name: "Name of Launch" });
    expect(field).toHaveValue("Launch draft");
    expect(field).toHaveFocus();
  });

  it.each<[string, Response | undefined]>([
    ["a pricing save's success", undefined],
    ["a pricing save's failure", HttpResponse.json({ error: "Terms changed" }, { status: 409 })],
  ])("%s answered after another phase's pricing opened leaves that editor and its error line alone", async (_case, answer) => {
    const hold = deferred();
    const served = serve({ scopes: [inherited], holdWrites: [hold.promise] });
    const user = userEvent.setup();
    renderCard();
    await screen.findByText("Build");
    await user.click(screen.getByRole("button", { name: "Edit pricing for Build" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Pricing model" }), "Non-billable");
    await user.click(screen.getByRole("button", { name: "Save pricing" }));
    await waitFor(() => expect(served.sent).toHaveLength(1));
    await user.click(screen.getByRole("button", { name: "Edit pricing for Launch" }));
    const launch = screen.getByRole("form", { name: "Pricing for Launch" });

    hold.resolve(answer);
    await waitFor(() => expect(within(launch).getByRole("button", { name: "Save pricing" })).toBeEnabled());
    expect(screen.getByRole("form", { name: "Pricing for Launch" })).toBe(launch);
    expect(within(launch).queryByRole("alert")).toBeNull();
    expect(within(launch).getByRole("combobox", { name: "Pricing model" })).toHaveFocus();
  });
});
