import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { addDaysIso, todayLocal, weekStartOf } from "../../../lib/format/dates";
import { server } from "../../../test/msw";
import { API, entry, favourite, renderTrack, serveCompanion, setupCompanionTests } from "./companionTestKit";

setupCompanionTests();

const today = todayLocal();

describe("the review card", () => {
  it("edits one row: duration, notes and date are sent, and Escape cancels", async () => {
    const service = serveCompanion({ entries: [entry({ id: "a", spentDate: today, hoursSeconds: 3600, notes: "Specs" })] });
    renderTrack();
    expect(await screen.findByText("1:00 logged")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Edit entry: Acme" }));
    const hours = screen.getByRole("textbox", { name: "Duration hours" });
    await waitFor(() => expect(hours).toHaveFocus());
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("textbox", { name: "Duration hours" })).not.toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Edit entry: Acme" }));
    await userEvent.clear(screen.getByRole("textbox", { name: "Duration hours" }));
    await userEvent.type(screen.getByRole("textbox", { name: "Duration hours" }), "2");
    await userEvent.clear(screen.getByRole("textbox", { name: "Notes" }));
    await userEvent.type(screen.getByRole("textbox", { name: "Notes" }), "{Enter}");
    await waitFor(() => expect(service.patches).toHaveLength(1));
    expect(service.patches[0]).toEqual({ id: "a", body: { hours_seconds: 7200, notes: null, spent_date: today } });
  });

  it("locks invoiced rows but still offers a timer from them, and deletes after asking", async () => {
    const service = serveCompanion({
      entries: [entry({ id: "inv", spentDate: today, invoiceId: "i1", hoursSeconds: 60 }), entry({ id: "free", spentDate: today, hoursSeconds: 60, notes: "Free" })],
    });
    let deleted = "";
    server.use(http.delete(`${API}/time-entries/:id`, ({ params }) => ((deleted = String(params.id)), new HttpResponse(null, { status: 204 }))));
    renderTrack();
    expect(await screen.findByText(/This entry is on an invoice and can no longer be changed\./)).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: /^Edit entry/ })).toHaveLength(1);
    await userEvent.click(screen.getAllByRole("button", { name: "Start timer from entry: Acme" })[0]);
    await waitFor(() => expect(service.starts).toHaveLength(1));
    expect(service.starts[0]).toMatchObject({ project_id: "p1", task_id: "t1", spent_date: today });

    await userEvent.click(await screen.findByRole("button", { name: "Edit entry: Acme" }));
    await userEvent.click(screen.getByRole("button", { name: "Delete entry: Acme" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText("This permanently removes Acme's entry.")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Delete entry" }));
    await waitFor(() => expect(deleted).toBe("free"));
  });

  it("locks the rows of an approved week", async () => {
    serveCompanion({
      entries: [entry({ id: "a", spentDate: today, hoursSeconds: 60 })],
      approvals: [{ id: "w", userId: "u", weekStart: weekStartOf(today, 1), status: "approved" }],
    });
    renderTrack();
    expect(await screen.findByText(/This week has been approved and can no longer be changed\./)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /^Edit entry/ })).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Start timer from entry: Acme" })).toBeEnabled();
  });

  it("reviews an earlier day, still finds today's running timer, and leaves it out of that day's list", async () => {
    const yesterday = addDaysIso(today, -1);
    const queries: string[] = [];
    serveCompanion();
    server.use(
      http.get(`${API}/time-entries`, ({ request }) => {
        const from = new URL(request.url).searchParams.get("from") ?? "";
        queries.push(from);
        return HttpResponse.json(
          from === today ? [entry({ id: "run", spentDate: today, isRunning: true, timerStartedAt: new Date().toISOString() })] : [],
        );
      }),
    );
    renderTrack();
    // The running card and the review row both offer a stop.
    await waitFor(() => expect(screen.getAllByRole("button", { name: "Stop timer" })).toHaveLength(2));
    expect(screen.getByRole("button", { name: "Next day" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Previous day" }));
    expect(await screen.findByText("Nothing logged for this day.")).toBeInTheDocument();
    await waitFor(() => expect(queries).toContain(yesterday));
    expect(screen.getByText("Recording")).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: "Stop timer" })).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Today" })).toBeInTheDocument();
  });
});

describe("the favourites card", () => {
  it("starts a favourite by name, marks unavailable ones and hides the start of the one running", async () => {
    const service = serveCompanion({
      entries: [entry({ id: "run", spentDate: today, taskId: "t9", isRunning: true, timerStartedAt: new Date().toISOString() })],
      favourites: [favourite("f1", { label: "Deep work" }), favourite("f2", { unavailableReason: "Project archived" }), favourite("f3", { taskId: "t9" })],
    });
    renderTrack();
    const unavailable = await screen.findByRole("button", { name: "Unavailable" });
    expect(unavailable).toBeDisabled();
    expect(unavailable).toHaveAttribute("title", "Project archived");
    expect(screen.getAllByRole("button", { name: /^Start favourite/ })).toHaveLength(1);
    await userEvent.click(screen.getByRole("button", { name: "Start favourite: Deep work" }));
    await waitFor(() => expect(service.starts).toHaveLength(1));
    expect(service.starts[0]).toMatchObject({ task_id: "t1", spent_date: today });
  });
});
