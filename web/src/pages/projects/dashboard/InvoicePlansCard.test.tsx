import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { API, server, setupMswServer } from "../../../test/msw";
import type { Project } from "../../../lib/projects/project";
import type { DashboardView } from "./dashboardContext";
import { dashboardAnswer } from "./dashboardFixture";
import { InvoicePlansCard } from "./InvoicePlansCard";

setupMswServer();

const milestone = (id: string, position: number, label: string, amountMinor: number, eligibilityState = "pending") => ({
  id,
  componentKind: "milestone",
  position,
  label,
  amountMinor,
  dueOn: position === 0 ? "2026-07-01" : null,
  eligibilityState,
});

function plan(overrides: Record<string, unknown> = {}) {
  return {
    scopeId: "s-design",
    scopeName: "Design",
    scopeKind: "phase",
    fixedFeeMinor: 100000,
    currency: "USD",
    invoiceBy: "milestones",
    termsVersion: 3,
    locked: false,
    components: [milestone("m1", 0, "Design", 100000)],
    ...overrides,
  };
}

interface Sent {
  method: string;
  path: string;
  body: unknown;
}

/**
 * The Service as the card reads and writes it; `plans` answers each read in
 * turn, the last one repeating (a number fails the read with that status).
 */
function serve(plans: (Record<string, unknown>[] | number)[], writes: { put?: () => Response | Promise<Response>; patch?: () => Response } = {}) {
  const sent: Sent[] = [];
  let reads = 0;
  const record = async (request: Request) => sent.push({ method: request.method, path: new URL(request.url).pathname.replace("/api", ""), body: await request.json() });
  server.use(
    http.get(`${API}/projects/:id/invoice-plans`, () => {
      const answer = plans[Math.min(reads++, plans.length - 1)]!;
      return typeof answer === "number" ? HttpResponse.json({ message: "Service unavailable" }, { status: answer }) : HttpResponse.json(answer);
    }),
    http.put(`${API}/clients/:clientId/commercial-scopes/:scopeId/invoice-plan`, async ({ request }) => {
      await record(request);
      return writes.put ? writes.put() : HttpResponse.json(plan());
    }),
    http.patch(`${API}/clients/:clientId/commercial-invoice-components/:componentId`, async ({ request }) => {
      await record(request);
      return writes.patch ? writes.patch() : HttpResponse.json(milestone("m1", 0, "Design", 100000, "eligible"));
    }),
  );
  return { sent, reads: () => reads };
}

function renderCard(project: Partial<Project> = {}, isManager = true) {
  const dashboard = dashboardAnswer({}, project);
  const view: DashboardView = {
    dashboard,
    project: dashboard.project,
    isManager,
    enabled: () => true,
    phasesAvailable: true,
    reload: () => Promise.resolve(),
    showTime: () => undefined,
  };
  return render(<InvoicePlansCard view={view} />);
}

const rowAmounts = () => screen.getAllByLabelText(/^Milestone \d+ amount \(USD\)$/);
const rowNames = () => screen.getAllByLabelText(/^Milestone \d+ name$/);

describe("InvoicePlansCard", () => {
  it("shows each plan's fee and schedule, and the empty text without plans", async () => {
    serve([[plan({ components: [milestone("m2", 1, "Build", 60000, "invoiced"), milestone("m1", 0, "Design", 40000, "eligible")] }), plan({ scopeId: "root", scopeName: "Website", scopeKind: "project_root", invoiceBy: "upfront", components: [] })]]);
    renderCard();
    expect(screen.getByRole("status")).toHaveTextContent("Loading invoice plans…");
    const design = await screen.findByRole("article", { name: "Design" });
    expect(design).toHaveTextContent("Phase fixed fee · $1,000.00");
    expect(design).toHaveTextContent("2 milestones · $1,000.00 allocated");
    const items = within(within(design).getByRole("list")).getAllByRole("listitem");
    expect(items.map((item) => item.textContent)).toEqual(["Design · 2026-07-01$400.00Ready to invoice", "Build$600.00Invoiced"]);
    const root = screen.getByRole("article", { name: "Website" });
    expect(root).toHaveTextContent("Project fixed fee · $1,000.00");
    expect(root).toHaveTextContent("One invoice upfront");
  });

  it("says how to get a plan when there is none, and retries a failed read", async () => {
    let reads = 0;
    server.use(http.get(`${API}/projects/:id/invoice-plans`, () => (++reads === 1 ? HttpResponse.json({ message: "Service unavailable" }, { status: 503 }) : HttpResponse.json([]))));
    renderCard();
    expect(await screen.findByText("Service unavailable")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(await screen.findByText("Set a positive project or phase fixed fee to create its invoice plan.")).toBeInTheDocument();
  });

  it("refuses thirds of the fee with the milestone-sum message and saves when one row takes the extra cent", async () => {
    const saved = plan({ termsVersion: 3, components: [milestone("a", 0, "A", 33334), milestone("b", 1, "B", 33333), milestone("c", 2, "C", 33333)] });
    const service = serve([[plan()], [saved]]);
    renderCard();
    await userEvent.click(await screen.findByRole("button", { name: "Edit invoice plan" }));
    expect(screen.getByLabelText("Invoice by")).toHaveValue("milestones");
    expect(screen.getByLabelText("Milestone 1 name")).toHaveValue("Design");
    expect(rowAmounts()[0]).toHaveValue("1000.00");

    await userEvent.click(screen.getByRole("button", { name: "Add milestone" }));
    await userEvent.click(screen.getByRole("button", { name: "Add milestone" }));
    const names = rowNames();
    for (const [index, name] of ["A", "B", "C"].entries()) {
      await userEvent.clear(names[index]!);
      await userEvent.type(names[index]!, name);
      await userEvent.clear(rowAmounts()[index]!);
      await userEvent.type(rowAmounts()[index]!, "333.33");
    }
    const remaining = screen.getByText("Remaining").nextElementSibling!;
    expect(screen.getByText("Allocated").nextElementSibling).toHaveTextContent("$999.99");
    expect(remaining).toHaveTextContent("$0.01");
    expect(remaining).toHaveAttribute("data-balanced", "false");

    await userEvent.click(screen.getByRole("button", { name: "Save invoice plan" }));
    expect(await screen.findByText("Milestone amounts must equal $1,000.00.")).toBeInTheDocument();
    expect(service.sent).toEqual([]);

    await userEvent.clear(rowAmounts()[0]!);
    await userEvent.type(rowAmounts()[0]!, "333.34");
    expect(remaining).toHaveAttribute("data-balanced", "true");
    await userEvent.click(screen.getByRole("button", { name: "Save invoice plan" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: "Save invoice plan" })).not.toBeInTheDocument());
    expect(screen.getByRole("button", { name: "Edit invoice plan" })).toHaveFocus();
    expect(service.sent).toEqual([
      {
        method: "PUT",
        path: "/clients/c1/commercial-scopes/s-design/invoice-plan",
        body: {
          expectedTermsVersion: 3,
          invoiceBy: "milestones",
          milestones: [
            { label: "A", amountMinor: 33334, dueOn: "2026-07-01" },
            { label: "B", amountMinor: 33333, dueOn: null },
            { label: "C", amountMinor: 33333, dueOn: null },
          ],
        },
      },
    ]);
    expect(await screen.findByText("3 milestones · $1,000.00 allocated")).toBeInTheDocument();
  });

  it.each([
    { what: "a missing client", project: { clientId: null }, put: undefined, message: "Assign a client before editing an invoice plan." },
    { what: "the Service's refusal", project: {}, put: () => HttpResponse.json({ error: "Stale", message: "The terms of this scope have changed; reload and try again." }, { status: 409 }), message: "The terms of this scope have changed; reload and try again." },
    { what: "a lost connection", project: {}, put: () => HttpResponse.error(), message: "Failed to save invoice plan" },
  ])("keeps the editor open on $what", async ({ project, put, message }) => {
    serve([[plan({ invoiceBy: "completion", components: [{ ...milestone("c", 0, "Completion", 100000), componentKind: "completion" }] })]], { put });
    renderCard(project);
    await userEvent.click(await screen.findByRole("button", { name: "Edit invoice plan" }));
    expect(screen.queryByLabelText(/^Milestone \d+ name$/)).not.toBeInTheDocument();
    // Switching to milestones with no rows starts from the whole fee.
    await userEvent.selectOptions(screen.getByLabelText("Invoice by"), "Milestone schedule");
    expect(rowAmounts()[0]).toHaveValue("1000.00");
    await userEvent.selectOptions(screen.getByLabelText("Invoice by"), "One invoice upfront");
    await userEvent.click(screen.getByRole("button", { name: "Save invoice plan" }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save invoice plan" })).toBeEnabled();
  });

  it("keeps a locked plan's editor shut and explains why", async () => {
    serve([[plan({ locked: true, components: [milestone("m1", 0, "Design", 100000, "invoiced")] })]]);
    renderCard();
    const edit = await screen.findByRole("button", { name: "Edit invoice plan" });
    expect(edit).toHaveAttribute("aria-disabled", "true");
    expect(edit).toHaveAttribute("title", "This plan has invoiced milestones.");
    expect(edit).toHaveAccessibleDescription("This plan has invoiced milestones.");
    await userEvent.click(edit);
    expect(screen.queryByText("Invoice schedule")).not.toBeInTheDocument();
  });

  it("marks a planned milestone achieved and shows it ready to invoice", async () => {
    const service = serve([[plan()], [plan({ components: [milestone("m1", 0, "Design", 100000, "eligible")] })]]);
    renderCard();
    await userEvent.click(await screen.findByRole("button", { name: "Mark Design achieved" }));
    expect(await screen.findByText("Ready to invoice")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Mark Design achieved" })).not.toBeInTheDocument();
    expect(service.sent).toEqual([{ method: "PATCH", path: "/clients/c1/commercial-invoice-components/m1", body: { eligibilityState: "eligible" } }]);
  });

  it.each([
    { what: "no client", project: { clientId: null }, patch: undefined, message: "Assign a client before updating an invoice milestone." },
    { what: "a lost connection", project: {}, patch: () => HttpResponse.error(), message: "Failed to mark milestone achieved" },
  ])("says why a milestone was not marked with $what", async ({ project, patch, message }) => {
    serve([[plan()]], { patch });
    renderCard(project);
    await userEvent.click(await screen.findByRole("button", { name: "Mark Design achieved" }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(screen.getByText("Planned")).toBeInTheDocument();
  });

  it("shows members the plans without edit or mark buttons, and lets the project's project manager edit", async () => {
    serve([[plan()]]);
    const { unmount } = renderCard({}, false);
    expect(await screen.findByRole("article", { name: "Design" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Edit invoice plan" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /achieved/ })).not.toBeInTheDocument();
    unmount();
    renderCard({ viewerIsPm: true }, false);
    expect(await screen.findByRole("button", { name: "Edit invoice plan" })).toBeInTheDocument();
  });

  it("a save answered after another plan's editor opened leaves that editor open and focused", async () => {
    let answer!: () => void;
    const held = new Promise<void>((resolve) => (answer = resolve));
    const website = plan({ scopeId: "root", scopeName: "Website", scopeKind: "project_root", invoiceBy: "upfront", components: [] });
    const service = serve([[plan(), website], [plan({ invoiceBy: "completion", components: [] }), website]], {
      put: async () => {
        await held;
        return HttpResponse.json(plan({ invoiceBy: "completion", components: [] }));
      },
    });
    renderCard();
    const design = await screen.findByRole("article", { name: "Design" });
    await userEvent.click(within(design).getByRole("button", { name: "Edit invoice plan" }));
    await userEvent.selectOptions(within(design).getByLabelText("Invoice by"), "One invoice on completion");
    await userEvent.click(within(design).getByRole("button", { name: "Save invoice plan" }));
    await waitFor(() => expect(service.sent).toHaveLength(1));
    const root = screen.getByRole("article", { name: "Website" });
    await userEvent.click(within(root).getByRole("button", { name: "Edit invoice plan" }));
    await waitFor(() => expect(within(root).getByRole("heading", { name: "Invoice schedule" })).toHaveFocus());

    answer();
    await waitFor(() => expect(design).toHaveTextContent("One invoice on completion"));
    // Focus moved after a close would have moved by the next frame.
    await act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
    expect(within(root).getByRole("group", { name: "Invoice schedule" })).toBeInTheDocument();
    expect(within(root).getByRole("heading", { name: "Invoice schedule" })).toHaveFocus();
  });

  it("a failed background re-read keeps the plans shown, without the load failure", async () => {
    serve([[plan()], 503]);
    renderCard();
    const mark = await screen.findByRole("button", { name: "Mark Design achieved" });
    await userEvent.click(mark);
    // The button is busy until the re-read after the mark has been answered.
    await waitFor(() => expect(mark).toHaveTextContent("Mark achieved"));
    expect(screen.getByRole("article", { name: "Design" })).toHaveTextContent("Planned");
    expect(screen.queryByText("Service unavailable")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Retry" })).not.toBeInTheDocument();
  });

  it.each([
    { currency: "USD", amounts: ["Milestone 1 amount (USD)", "Milestone 2 amount (USD)"] },
    { currency: null, amounts: ["Milestone 1 amount", "Milestone 2 amount"] },
  ])("names each row's fields after its row, with the currency $currency only when known", async ({ currency, amounts }) => {
    serve([[plan({ currency })]]);
    renderCard();
    await userEvent.click(await screen.findByRole("button", { name: "Edit invoice plan" }));
    await userEvent.click(screen.getByRole("button", { name: "Add milestone" }));
    const editor = screen.getByRole("group", { name: "Invoice schedule" });
    for (const name of ["Milestone 1 name", amounts[0]!, "Milestone 2 name", amounts[1]!]) expect(within(editor).getByRole("textbox", { name })).toBeInTheDocument();
    expect(within(editor).queryByRole("textbox", { name: /\(\)/ })).toBeNull();
    expect(screen.getByLabelText("Milestone 2 planned date")).toHaveAttribute("type", "date");
  });
});
