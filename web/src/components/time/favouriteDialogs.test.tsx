import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { useCallback, useEffect, useState } from "react";
import { ManageFavouritesDialog } from "./ManageFavouritesDialog";
import { DisplayedFavouritesDialog } from "./DisplayedFavouritesDialog";
import { listFavourites } from "../../lib/time/api";
import type { Favourite } from "../../lib/time/model";
import { DISPLAYED_FAVOURITES_KEY } from "../../lib/time/quickAdd";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import { clearSession } from "../../lib/session/session";

setupMswServer();

function fav(id: string, label: string, sortOrder: number, extra: Partial<Favourite> = {}): Favourite {
  return {
    id,
    projectId: `p-${id}`,
    projectName: `Project ${id.toUpperCase()}`,
    phaseId: null,
    phaseName: null,
    taskId: "t",
    taskName: "Design",
    billable: true,
    defaultDurationSeconds: null,
    notes: null,
    label,
    sortOrder,
    unavailableReason: null,
    ...extra,
  };
}

/** A Service with a list of favourites that remembers writes. */
function serveFavourites(initial: Favourite[]) {
  let list = initial;
  const calls: { method: string; path: string; body?: unknown }[] = [];
  server.use(
    http.get(`${API}/favourites`, () => HttpResponse.json(list)),
    http.post(`${API}/favourites/reorder`, async ({ request }) => {
      const { ids } = (await request.json()) as { ids: string[] };
      calls.push({ method: "POST", path: "reorder", body: ids });
      list = ids.map((id, i) => ({ ...list.find((f) => f.id === id)!, sortOrder: i }));
      return HttpResponse.json(list);
    }),
    http.patch(`${API}/favourites/:id`, async ({ params, request }) => {
      const body = (await request.json()) as { label: string };
      calls.push({ method: "PATCH", path: String(params.id), body });
      list = list.map((f) => (f.id === params.id ? { ...f, label: body.label } : f));
      return HttpResponse.json(list.find((f) => f.id === params.id));
    }),
    http.delete(`${API}/favourites/:id`, ({ params }) => {
      calls.push({ method: "DELETE", path: String(params.id) });
      list = list.filter((f) => f.id !== params.id);
      return new HttpResponse(null, { status: 204 });
    }),
  );
  return calls;
}

function ManageHarness({ onClose = () => {} }: { onClose?: () => void }) {
  const [favourites, setFavourites] = useState<Favourite[] | null>(null);
  const reload = useCallback(() => listFavourites().then(setFavourites), []);
  useEffect(() => {
    void reload();
  }, [reload]);
  return favourites && <ManageFavouritesDialog favourites={favourites} onClose={onClose} onChanged={reload} />;
}

const rowNames = () =>
  screen.getAllByRole("listitem").map((row) => row.querySelector(".favourite-row__name, input")?.textContent || (row.querySelector("input") as HTMLInputElement | null)?.value);

beforeEach(() => signIn());
afterEach(() => clearSession());

describe("Manage favourites dialog", () => {
  const list = () => [fav("a", "Standup", 0), fav("b", "", 1), fav("c", "  ", 2, { unavailableReason: "Project archived" })];

  it("lists every favourite, focuses Close, and moves a favourite at once, keeping the Service's order afterwards", async () => {
    const calls = serveFavourites(list());
    const user = userEvent.setup();
    render(<ManageHarness />);
    await screen.findByRole("dialog", { name: "Manage favourites" });
    expect(screen.getByRole("button", { name: "Close" })).toHaveFocus();
    // A label shows the names below it; without a label the names are the name.
    expect(rowNames()).toEqual(["Standup", "Project B · Design", "Project C · Design"]);
    expect(screen.getByText("Project A · Design")).toBeInTheDocument();

    const rows = screen.getAllByRole("listitem");
    expect(within(rows[0]!).getByRole("button", { name: "Move up" })).toBeDisabled();
    expect(within(rows[2]!).getByRole("button", { name: "Move down" })).toBeDisabled();
    await user.click(within(rows[0]!).getByRole("button", { name: "Move down" }));
    expect(rowNames()).toEqual(["Project B · Design", "Standup", "Project C · Design"]);
    await waitFor(() => expect(calls).toEqual([{ method: "POST", path: "reorder", body: ["b", "a", "c"] }]));
  });

  it("puts the old order back when the reorder fails", async () => {
    serveFavourites(list());
    server.use(http.post(`${API}/favourites/reorder`, () => HttpResponse.json({ error: "down" }, { status: 500 })));
    const user = userEvent.setup();
    render(<ManageHarness />);
    await screen.findByRole("dialog");
    await user.click(within(screen.getAllByRole("listitem")[1]!).getByRole("button", { name: "Move up" }));
    expect(await screen.findByText("Failed to reorder favourites")).toBeInTheDocument();
    expect(rowNames()).toEqual(["Standup", "Project B · Design", "Project C · Design"]);
  });

  it("renames on Enter with the trimmed text, sends nothing when unchanged, and Escape ends only the rename", async () => {
    const calls = serveFavourites(list());
    const onClose = vi.fn();
    const user = userEvent.setup();
    render(<ManageHarness onClose={onClose} />);
    await screen.findByRole("dialog");

    await user.click(screen.getByRole("button", { name: 'Rename "Standup"' }));
    const field = screen.getByRole("textbox", { name: 'Rename favourite "Standup"' });
    expect(field).toHaveFocus();
    await user.keyboard("{Escape}");
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.queryByRole("textbox")).not.toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: 'Rename "Project B · Design"' }));
    await user.keyboard("{Enter}");
    expect(calls).toEqual([]);

    await user.click(screen.getByRole("button", { name: 'Rename "Standup"' }));
    await user.clear(screen.getByRole("textbox"));
    await user.type(screen.getByRole("textbox"), "  Daily standup  {Enter}");
    await waitFor(() => expect(rowNames()[0]).toBe("Daily standup"));
    expect(calls).toEqual([{ method: "PATCH", path: "a", body: { label: "Daily standup" } }]);

    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalled();
  });

  it("asks before removing, and says so when the removal fails", async () => {
    const calls = serveFavourites(list());
    const user = userEvent.setup();
    render(<ManageHarness />);
    await screen.findByRole("dialog");

    await user.click(screen.getByRole("button", { name: 'Remove "Standup"' }));
    expect(screen.getByText("Remove?")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Remove" }));
    await waitFor(() => expect(rowNames()).toEqual(["Project B · Design", "Project C · Design"]));
    expect(calls).toEqual([{ method: "DELETE", path: "a" }]);

    server.use(http.delete(`${API}/favourites/:id`, () => HttpResponse.json({ error: "Gone wrong" }, { status: 500 })));
    await user.click(screen.getByRole("button", { name: 'Remove "Project B · Design"' }));
    await user.click(screen.getByRole("button", { name: "Remove" }));
    expect(await screen.findByText("Gone wrong")).toBeInTheDocument();
    expect(rowNames()).toEqual(["Project B · Design", "Project C · Design"]);
  });

  it("says how to add one when there are none", async () => {
    serveFavourites([]);
    render(<ManageHarness />);
    expect(await screen.findByText('No favourites yet — use "Save as favourite" to add one.')).toBeInTheDocument();
  });
});

describe("Displayed favourites dialog", () => {
  beforeEach(() => localStorage.clear());
  const four = [fav("a", "A", 0), fav("b", "", 1, { defaultDurationSeconds: 1800 }), fav("c", "C", 2), fav("d", "D", 3)];

  it("ticks the first three when none are stored, disables more than three, and stores each change", async () => {
    const onChange = vi.fn();
    const user = userEvent.setup();
    render(<DisplayedFavouritesDialog favourites={four} storedIds={undefined} onChange={onChange} onAddFavourite={() => {}} onClose={() => {}} />);
    expect(screen.getByRole("dialog", { name: "Displayed favourites" })).toHaveAccessibleDescription("Select up to three on this installation.");
    expect(screen.getByRole("button", { name: "Close favourite manager" })).toHaveFocus();
    const boxes = screen.getAllByRole("checkbox");
    expect(boxes.map((b) => (b as HTMLInputElement).checked)).toEqual([true, true, true, false]);
    expect(boxes[3]).toBeDisabled();
    expect(screen.getByText("Project B · Design — Time: 30m")).toBeInTheDocument();

    await user.click(boxes[0]!);
    expect(onChange).toHaveBeenLastCalledWith(["b", "c"]);
    await user.click(boxes[3]!);
    expect(onChange).toHaveBeenLastCalledWith(["b", "c", "d"]);
    expect(JSON.parse(localStorage.getItem(DISPLAYED_FAVOURITES_KEY)!)).toEqual(["b", "c", "d"]);
  });

  it("starts from the stored ids that still exist, and Add favourite hands over to the entry form", async () => {
    const onAdd = vi.fn();
    const user = userEvent.setup();
    render(<DisplayedFavouritesDialog favourites={four} storedIds={["deleted", "d"]} onChange={() => {}} onAddFavourite={onAdd} onClose={() => {}} />);
    expect(screen.getAllByRole("checkbox").map((b) => (b as HTMLInputElement).checked)).toEqual([false, false, false, true]);
    await user.click(screen.getByRole("button", { name: "Add favourite" }));
    expect(onAdd).toHaveBeenCalled();
  });

  it("explains where favourites come from when there are none, and closes on Escape", async () => {
    const onClose = vi.fn();
    const user = userEvent.setup();
    render(<DisplayedFavouritesDialog favourites={[]} storedIds={undefined} onChange={() => {}} onAddFavourite={() => {}} onClose={onClose} />);
    expect(screen.getByText("No favourites are available yet. Add one on this device from Add time, then Save as favourite.")).toBeInTheDocument();
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalled();
  });
});
