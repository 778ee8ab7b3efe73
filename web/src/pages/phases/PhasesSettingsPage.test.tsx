import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import { clearSession } from "../../lib/session/session";
import { signIn } from "../../test/fixtures";
import { blurControlsWhenDisabled } from "../../test/blurOnDisable";
import { API, server, setupMswServer } from "../../test/msw";
import PhasesSettingsPage from "./PhasesSettingsPage";

setupMswServer();
blurControlsWhenDisabled();

interface CatalogPhase {
  id: string;
  name: string;
  sortOrder: number;
  archivedAt: string | null;
}

const ACTIVE: CatalogPhase[] = [
  { id: "ph1", name: "Discovery", sortOrder: 0, archivedAt: null },
  { id: "ph2", name: "Design", sortOrder: 1, archivedAt: null },
  { id: "ph3", name: "Build", sortOrder: 2, archivedAt: null },
];
const ARCHIVED: CatalogPhase[] = [{ id: "ph9", name: "Legacy", sortOrder: 3, archivedAt: "2026-01-01T00:00:00Z" }];

interface Setup {
  active?: CatalogPhase[];
  archived?: CatalogPhase[];
  reorder?: (ids: string[]) => Response;
  /** The answer to archiving; by default the phase is archived. */
  archive?: () => Response;
  /** Reads of one status wait for this before answering. */
  hold?: { status: string; until: Promise<void> };
}

/** The catalog as the Service keeps it; records the queries read and every write. */
function serve({ active = ACTIVE, archived = ARCHIVED, reorder, archive, hold }: Setup = {}) {
  const state = { active: [...active], archived: [...archived] };
  const queries: string[] = [];
  const writes: { method: string; path: string; body?: unknown }[] = [];
  server.use(
    http.get(`${API}/phases/catalog`, async ({ request }) => {
      const status = new URL(request.url).searchParams.get("status");
      queries.push(status ?? "");
      if (hold && hold.status === status) await hold.until;
      return HttpResponse.json(status === "archived" ? state.archived : status === "all" ? [...state.active, ...state.archived] : state.active);
    }),
    http.post(`${API}/phases`, async ({ request }) => {
      const body = (await request.json()) as { name: string };
      writes.push({ method: "POST", path: "/phases", body });
      const created = { id: `new-${body.name}`, name: body.name, sortOrder: state.active.length, archivedAt: null };
      state.active.push(created);
      return HttpResponse.json(created, { status: 201 });
    }),
    http.post(`${API}/phases/reorder`, async ({ request }) => {
      const body = (await request.json()) as { ids: string[] };
      writes.push({ method: "POST", path: "/phases/reorder", body });
      if (reorder) return reorder(body.ids);
      state.active = body.ids.map((id, index) => ({ ...state.active.find((p) => p.id === id)!, sortOrder: index }));
      return HttpResponse.json(state.active);
    }),
    http.delete(`${API}/phases/:id`, ({ params }) => {
      writes.push({ method: "DELETE", path: `/phases/${String(params.id)}` });
      if (archive) return archive();
      const phase = state.active.find((p) => p.id === params.id)!;
      state.active = state.active.filter((p) => p !== phase);
      state.archived.push({ ...phase, archivedAt: "2026-12-17T00:00:00Z" });
      return new HttpResponse(null, { status: 204 });
    }),
  );
  return { queries, writes };
}

function renderPage(role: "admin" | "manager" | "member" = "admin") {
  signIn("t", { role });
  return render(
    <MemoryRouter>
      <PhasesSettingsPage />
    </MemoryRouter>,
  );
}

const names = () =>
  screen
    .getAllByRole("row")
    .slice(1)
    .map((row) => within(row).getByRole("rowheader").firstChild?.textContent);

beforeEach(() => {
  clearSession();
  localStorage.clear();
});

it("moves a phase up: the arrows swap it with its neighbour, send every id and keep focus on the moved phase", async () => {
  const served = serve();
  const user = userEvent.setup();
  renderPage();
  await screen.findByText("Build");
  expect(screen.getByText("Use the arrows to set the phase order used throughout the app.")).toBeInTheDocument();
  expect(screen.getByRole("button", { name: "Move Discovery up" })).toBeDisabled();
  expect(screen.getByRole("button", { name: "Move Build down" })).toBeDisabled();

  await user.click(screen.getByRole("button", { name: "Move Build up" }));
  await waitFor(() => expect(names()).toEqual(["Discovery", "Build", "Design"]));
  expect(served.writes).toEqual([{ method: "POST", path: "/phases/reorder", body: { ids: ["ph1", "ph3", "ph2"] } }]);
  await waitFor(() => expect(screen.getByRole("button", { name: "Move Build up" })).toHaveFocus());
});

it("a refused move restores the order and says so; the arrows wait while it runs", async () => {
  let answer: (reply: Response) => void = () => undefined;
  serve({ reorder: () => new Promise<Response>((resolve) => (answer = resolve)) as unknown as Response });
  const user = userEvent.setup();
  renderPage();
  await screen.findByText("Build");

  await user.click(screen.getByRole("button", { name: "Move Discovery down" }));
  expect(names()).toEqual(["Design", "Discovery", "Build"]);
  for (const button of screen.getAllByRole("button", { name: /^Move / })) expect(button).toBeDisabled();

  answer(HttpResponse.json({}, { status: 500 }));
  expect(await screen.findByRole("alert")).toHaveTextContent("Failed to reorder phases");
  expect(names()).toEqual(["Discovery", "Design", "Build"]);
  expect(screen.getByRole("button", { name: "Move Discovery down" })).toBeEnabled();
});

it("creates a phase from the trimmed name, refusing an empty one", async () => {
  const served = serve();
  const user = userEvent.setup();
  renderPage();
  await screen.findByText("Build");

  await user.click(screen.getByRole("button", { name: "+ New phase" }));
  const field = screen.getByRole("textbox", { name: "Phase name" });
  expect(field).toHaveFocus();
  expect(field).toHaveAttribute("placeholder", "Discovery");
  await user.click(screen.getByRole("button", { name: "Create phase" }));
  expect(screen.getByRole("alert")).toHaveTextContent("Phase name is required");
  expect(served.writes).toEqual([]);

  await user.type(field, "  QA ");
  await user.click(screen.getByRole("button", { name: "Create phase" }));
  await screen.findByText("QA");
  expect(served.writes).toEqual([{ method: "POST", path: "/phases", body: { name: "QA" } }]);
  expect(screen.queryByRole("textbox", { name: "Phase name" })).toBeNull();
  // The form that had focus is gone: the new phase's name takes it.
  await waitFor(() => expect(screen.getByRole("rowheader", { name: "QA" })).toHaveFocus());
});

it("archives a phase; the remembered status shows archived rows dimmed with their badge and Unarchive", async () => {
  const served = serve();
  const user = userEvent.setup();
  const first = renderPage();
  await screen.findByText("Build");

  await user.click(screen.getByRole("button", { name: "Archive Design" }));
  await waitFor(() => expect(names()).toEqual(["Discovery", "Build"]));
  expect(served.writes).toEqual([{ method: "DELETE", path: "/phases/ph2" }]);

  await user.selectOptions(screen.getByRole("combobox", { name: "Phase status" }), "Archived");
  await screen.findByText("Legacy");
  first.unmount();

  renderPage();
  expect(await screen.findByText("Legacy")).toBeInTheDocument();
  expect(screen.getByRole("combobox", { name: "Phase status" })).toHaveValue("archived");
  const legacy = screen.getByText("Legacy").closest("tr")!;
  expect(legacy).toHaveClass("phases-row--archived");
  expect(within(legacy).getByText("Archived")).toBeInTheDocument();
  expect(within(legacy).getByText("Unavailable while archived")).toBeInTheDocument();
  expect(within(legacy).getByRole("button", { name: "Unarchive Legacy" })).toBeInTheDocument();
  expect(screen.queryByRole("button", { name: /^Move / })).toBeNull();
  expect(served.queries).toEqual(["", "", "archived", "archived"]);
});

it.each([
  ["active", "No active phases", "Create phases to organise project activities and time.", true],
  ["archived", "No archived phases", "Archived phases will appear here so they can be restored.", false],
  ["all", "No phases yet", "Create phases to organise project activities and time.", true],
] as const)("the empty %s view says %s", async (status, title, description, offersNew) => {
  serve({ active: [], archived: [] });
  const user = userEvent.setup();
  renderPage();
  if (status !== "active") await user.selectOptions(await screen.findByRole("combobox", { name: "Phase status" }), status);
  expect(await screen.findByText(title)).toBeInTheDocument();
  expect(screen.getByText(description)).toBeInTheDocument();
  // The header's button and, where offered, the empty state's own.
  expect(screen.getAllByRole("button", { name: "+ New phase" })).toHaveLength(offersNew ? 2 : 1);
});

it("a member reads the catalog without the buttons that change it", async () => {
  serve();
  renderPage("member");
  await screen.findByText("Build");
  expect(screen.queryByRole("button", { name: "+ New phase" })).toBeNull();
  expect(screen.queryByRole("button", { name: /^(Move|Archive) / })).toBeNull();
  expect(screen.getAllByText("Available to any project")).toHaveLength(3);
});

it.each([
  ["the next row", "active", ACTIVE, "Archive Design", "Archive Build"],
  ["the row before, at the end", "active", ACTIVE, "Archive Build", "Archive Design"],
  ["the same phase, still shown", "all", ACTIVE, "Archive Design", "Unarchive Design"],
  ["the status filter, when none is left", "active", [ACTIVE[0]!], "Archive Discovery", "Phase status"],
] as const)("after archiving, focus goes to %s (%s view)", async (_where, status, active, clicked, focused) => {
  serve({ active: [...active] });
  const user = userEvent.setup();
  renderPage();
  await screen.findByText("Discovery");
  if (status !== "active") {
    await user.selectOptions(screen.getByRole("combobox", { name: "Phase status" }), status);
    await screen.findByText("Legacy");
  }
  await user.click(screen.getByRole("button", { name: clicked }));
  await waitFor(() => expect(screen.getByRole(focused === "Phase status" ? "combobox" : "button", { name: focused })).toHaveFocus());
});

it("a refused archive says why and gives focus back to its button", async () => {
  serve({ archive: () => HttpResponse.json({ message: "Phase is in use" }, { status: 409 }) });
  const user = userEvent.setup();
  renderPage();
  await user.click(await screen.findByRole("button", { name: "Archive Design" }));
  expect(await screen.findByRole("alert")).toHaveTextContent("Phase is in use");
  expect(names()).toEqual(["Discovery", "Design", "Build"]);
  await waitFor(() => expect(screen.getByRole("button", { name: "Archive Design" })).toHaveFocus());
});

it("a new status filter shows loading, never the previous status's rows, until its own answer", async () => {
  let answer!: () => void;
  serve({ hold: { status: "archived", until: new Promise<void>((resolve) => (answer = resolve)) } });
  const user = userEvent.setup();
  renderPage();
  await screen.findByText("Build");
  await user.selectOptions(screen.getByRole("combobox", { name: "Phase status" }), "Archived");
  expect(screen.queryByText("Build")).toBeNull();
  expect(screen.queryByRole("button", { name: /^Archive / })).toBeNull();
  expect(screen.getByRole("status", { name: "Loading" })).toBeInTheDocument();
  answer();
  expect(await screen.findByText("Legacy")).toBeInTheDocument();
  expect(names()).toEqual(["Legacy"]);
});
