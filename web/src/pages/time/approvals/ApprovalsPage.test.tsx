import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import ApprovalsPage from "./ApprovalsPage";
import { clearSession } from "../../../lib/session/session";
import { API, server, setupMswServer } from "../../../test/msw";
import { signIn } from "../../../test/fixtures";

setupMswServer();

const pending = (id: string, userId: string) => ({ id, userId, weekStart: "2026-03-02", status: "pending", submittedAt: "2026-03-08T10:00:00Z", reviewedAt: null, note: null });

function serve() {
  const decisions: { path: string; body: unknown }[] = [];
  server.use(
    http.get(`${API}/approvals`, () => HttpResponse.json([pending("a1", "u1"), pending("a2", "u2")])),
    http.get(`${API}/members`, () => HttpResponse.json([{ userId: "u1", name: "Bea" }, { userId: "u2", name: "Cal" }])),
    http.get(`${API}/time-entries`, () =>
      HttpResponse.json([{ id: "e1", userId: "u1", projectId: "p1", taskId: "t1", spentDate: "2026-03-02", hoursSeconds: 4 * 3600, billable: true, isRunning: false }]),
    ),
    http.get(`${API}/projects`, () => HttpResponse.json([{ id: "p1", name: "Website" }])),
    http.get(`${API}/tasks`, () => HttpResponse.json([{ id: "t1", name: "Design" }])),
    http.get(`${API}/phases`, () => HttpResponse.json([])),
    http.get(`${API}/members/:id/daily-targets`, () => HttpResponse.json({ error: "down" }, { status: 500 })),
    http.post(`${API}/approvals/:id/:decision`, async ({ request, params }) => {
      const body = await request.json();
      decisions.push({ path: `${String(params.id)}/${String(params.decision)}`, body });
      return HttpResponse.json({ ...pending(String(params.id), "u1"), status: params.decision === "approve" ? "approved" : "rejected", note: (body as { note: string | null }).note });
    }),
  );
  return decisions;
}

beforeEach(() => clearSession());

test("a member is told the queue needs admin or manager access", () => {
  signIn("t", { role: "member" });
  render(
    <MemoryRouter>
      <ApprovalsPage />
    </MemoryRouter>,
  );
  expect(screen.getByText("You need admin or manager access to view the approvals queue.")).toBeInTheDocument();
});

test.each([
  ["Approve", "a1/approve", null, "Timesheet approved."],
  ["Reject", "a1/reject", "", "Timesheet rejected."],
])("%s with an empty note sends %s and offers the next timesheet", async (button, path, note, outcome) => {
  signIn("t", { role: "manager" });
  const decisions = serve();
  const user = userEvent.setup();
  render(
    <MemoryRouter>
      <ApprovalsPage />
    </MemoryRouter>,
  );
  expect(await screen.findByText("2 timesheet weeks in this view.")).toBeInTheDocument();
  await user.click((await screen.findAllByRole("button", { name: "Review timesheet" }))[0]!);
  const dialog = await screen.findByRole("dialog", { name: /Timesheet — Bea/ });
  // Failed targets leave the percentages without a target.
  expect(await within(dialog).findAllByText("0:00 adjusted target · No target")).toHaveLength(2);
  await user.click(within(dialog).getByRole("button", { name: button }));
  await waitFor(() => expect(decisions).toEqual([{ path, body: { note } }]));
  expect(await within(dialog).findByText(outcome)).toBeInTheDocument();
  expect(within(dialog).getByRole("button", { name: "Next timesheet — Cal" })).toBeInTheDocument();
});

test("a slow answer for one person's week never lands in the next person's dialog, and Approve decides the week shown", async () => {
  signIn("t", { role: "manager" });
  const decisions = serve();
  let releaseBea!: () => void;
  const beaHeld = new Promise<void>((resolve) => (releaseBea = resolve));
  let beaAnswered = false;
  server.use(
    http.get(`${API}/time-entries`, async ({ request }) => {
      if (new URL(request.url).searchParams.get("user_id") === "u1") {
        await beaHeld;
        beaAnswered = true;
        return HttpResponse.json([{ id: "e1", userId: "u1", projectId: "p1", taskId: "t1", spentDate: "2026-03-02", hoursSeconds: 4 * 3600, billable: true, isRunning: false }]);
      }
      return HttpResponse.json([{ id: "e2", userId: "u2", projectId: "p2", taskId: "t1", spentDate: "2026-03-03", hoursSeconds: 6 * 3600, billable: true, isRunning: false }]);
    }),
    http.get(`${API}/projects`, () => HttpResponse.json([{ id: "p1", name: "Website" }, { id: "p2", name: "Mobile app" }])),
  );
  const user = userEvent.setup();
  render(
    <MemoryRouter>
      <ApprovalsPage />
    </MemoryRouter>,
  );
  const [bea, cal] = await screen.findAllByRole("button", { name: "Review timesheet" });
  await user.click(bea!);
  const first = await screen.findByRole("dialog", { name: /Timesheet — Bea/ });
  await user.click(within(first).getByRole("button", { name: "Close" }));
  await user.click(cal!);
  const dialog = await screen.findByRole("dialog", { name: /Timesheet — Cal/ });
  expect(await within(dialog).findByRole("cell", { name: "Mobile app" })).toBeInTheDocument();

  releaseBea();
  await waitFor(() => expect(beaAnswered).toBe(true));
  // The decision's round trip starts after the late answer left the Service, so it is processed by the time this one is.
  await user.click(within(dialog).getByRole("button", { name: "Approve" }));
  await waitFor(() => expect(decisions).toEqual([{ path: "a2/approve", body: { note: null } }]));
  expect(await within(dialog).findByText("Timesheet approved.")).toBeInTheDocument();
  expect(within(dialog).queryByRole("cell", { name: "Website" })).not.toBeInTheDocument();
  expect(within(dialog).getByRole("cell", { name: "Mobile app" })).toBeInTheDocument();
  expect(within(dialog).getAllByText("6:00").length).toBeGreaterThan(0);
});
