import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { HttpResponse } from "msw";
import { testProject } from "../../../lib/projects/testProject";
import { clearSession } from "../../../lib/session/session";
import { signIn } from "../../../test/fixtures";
import { setupMswServer } from "../../../test/msw";
import { recordWrites, renderProjectsPage, serveProjects, type Served } from "../projectsTestKit";

setupMswServer();

beforeEach(() => {
  clearSession();
  localStorage.clear();
  signIn("t", { role: "manager" });
});

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

async function openDialog(user: UserEvent) {
  await screen.findByText(/^Showing/);
  await user.click(screen.getAllByRole("button", { name: "+ New project" })[0]!);
  return screen.getByRole("dialog", { name: "New project" });
}

function acceptCreate(served: Served, reply: () => Response = () => HttpResponse.json(testProject({ id: "new-1", name: "Site" }), { status: 201 })) {
  recordWrites(served, "post", "/projects/manual", reply);
}

const field = (within_: HTMLElement, label: string) => within(within_).getByLabelText(label);

test("a new client, a T&M phase with an hours budget and a catalog fixed-fee phase are sent as one create", { timeout: 60_000 }, async () => {
  const served = serveProjects();
  acceptCreate(served);
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);

  await user.type(field(dialog, "New client name"), "  Fresh Co ");
  await user.type(field(dialog, "Project name"), "Site");
  // No client chosen: the organisation's default currency.
  await user.type(await within(dialog).findByLabelText("Project hourly rate (AUD)"), "0.1");
  await user.selectOptions(field(dialog, "Project budget"), "Project hours");
  await user.type(field(dialog, "Budget (hours)"), "12.5");
  await user.type(field(dialog, "Alert at (%)"), "80");
  await user.click(within(dialog).getByRole("button", { name: "Continue to phases" }));

  expect(within(dialog).getByText("No phases added. Project-level pricing will apply.")).toBeInTheDocument();
  await user.click(within(dialog).getByRole("button", { name: "+ Add phase" }));
  const first = within(dialog).getByRole("region", { name: "Phase 1" });
  expect(within(first).getByRole("button", { name: "Reorder Phase 1" })).toHaveAttribute("title", "Add another phase to enable reordering");
  await user.type(field(first, "Name"), "Discovery");
  await user.type(field(first, "Hourly rate (AUD)"), "150");
  await user.click(within(first).getByLabelText("Add internal budget to Discovery"));
  await user.type(field(first, "Budget (hours)"), "40");

  const catalogSelect = await within(dialog).findByLabelText("Add existing phase");
  await waitFor(() => expect(within(catalogSelect).getByRole("option", { name: "Build" })).toBeInTheDocument());
  await user.selectOptions(catalogSelect, "Build");
  await user.click(within(dialog).getByRole("button", { name: "+ Add to project" }));
  const second = within(dialog).getByRole("region", { name: "Phase 2" });
  expect(within(second).getByText("Existing catalog phase")).toBeInTheDocument();
  expect(field(second, "Name")).toHaveAttribute("readonly");
  expect(within(first).getByRole("button", { name: "Reorder Discovery" })).toHaveAttribute("title", "Drag to reorder. Keyboard: Space, then arrow keys.");
  await user.selectOptions(field(second, "Pricing"), "Fixed fee");
  expect(within(second).queryByLabelText("Rate source")).not.toBeInTheDocument();
  await user.type(field(second, "Fixed fee (AUD)"), "1,234.56");
  await user.click(within(dialog).getByRole("button", { name: "Review project" }));

  expect(within(dialog).getByRole("heading", { name: "Review project" })).toBeInTheDocument();
  expect(within(dialog).getByText("Fresh Co (new)")).toBeInTheDocument();
  expect(within(dialog).getByText("Project total · 12.5 h · Alert at 80%")).toBeInTheDocument();
  expect(within(within(dialog).getByRole("region", { name: "Phase 2: Build" })).getByText("On completion")).toBeInTheDocument();
  await user.click(within(dialog).getByRole("button", { name: "Create project" }));

  await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
  expect(served.writes).toHaveLength(1);
  const [write] = served.writes;
  expect(write!.headers["idempotency-key"]).toMatch(UUID);
  const midnight = (date: string) => new Date(`${date}T00:00:00`).toISOString();
  const today = new Date();
  const todayIso = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, "0")}-${String(today.getDate()).padStart(2, "0")}`;
  expect(write!.body).toEqual({
    project: {
      client_id: null,
      name: "Site",
      type: "tm",
      bill_by: "project",
      hourly_rate_minor: 10,
      fee_minor: null,
      budget_by: "project_hours",
      budget_amount: 45000,
      budget_is_monthly: false,
      over_budget_pct: 80,
    },
    client_name: "Fresh Co",
    phases: [
      {
        name: "Discovery",
        pricing_model: "time_and_materials",
        bill_by: "project",
        invoice_by: "actuals",
        effective_from: midnight(todayIso),
        hourly_rate_minor: 15000,
        fixed_fee_minor: null,
        budget: { measure: "effort_hours", amount: 144000, currency: null, warning_percent: 80, reset_period: "none", effective_from: midnight(todayIso) },
      },
      {
        phase_id: "k-build",
        name: "Build",
        pricing_model: "fixed_fee",
        bill_by: "none",
        invoice_by: "completion",
        effective_from: midnight(todayIso),
        hourly_rate_minor: null,
        fixed_fee_minor: 123456,
        budget: null,
      },
    ],
  });
  // The list reloads after the create.
  await waitFor(() => expect(served.projectQueries).toHaveLength(2));
});

test("the project step stops at the first problem, in order, and the currency follows the chosen client", async () => {
  serveProjects();
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);
  const next = () => user.click(within(dialog).getByRole("button", { name: "Continue to phases" }));

  await user.type(await within(dialog).findByLabelText("Project hourly rate (AUD)"), "abc");
  await next();
  expect(within(dialog).getByRole("alert")).toHaveTextContent("Project name required.");
  await user.type(field(dialog, "Project name"), "Site");
  await next();
  expect(within(dialog).getByRole("alert")).toHaveTextContent("Select or name a client.");
  await user.selectOptions(field(dialog, "Client"), "Acme");
  // Archived clients are not offered.
  expect(within(field(dialog, "Client")).queryByRole("option", { name: "Old Co" })).not.toBeInTheDocument();
  expect(within(dialog).queryByLabelText("New client name")).not.toBeInTheDocument();
  await next();
  expect(within(dialog).getByRole("alert")).toHaveTextContent("Enter a valid project hourly rate.");
  await user.clear(field(dialog, "Project hourly rate (NZD)"));
  await user.selectOptions(field(dialog, "Project budget"), "Project fees");
  await user.type(field(dialog, "Budget (NZD)"), "-4");
  await next();
  expect(within(dialog).getByRole("alert")).toHaveTextContent("Enter a valid project budget.");
  await user.clear(field(dialog, "Budget (NZD)"));
  await user.type(field(dialog, "Alert at (%)"), "101");
  await next();
  expect(within(dialog).getByRole("alert")).toHaveTextContent("The project budget alert must be between 0 and 100%.");
  await user.clear(field(dialog, "Alert at (%)"));
  await next();
  expect(within(dialog).getByText("Project phases")).toBeInTheDocument();
  expect(within(dialog).queryByRole("alert")).not.toBeInTheDocument();

  // Phases are checked before the review.
  await user.click(within(dialog).getByRole("button", { name: "+ Add phase" }));
  await user.click(within(dialog).getByRole("button", { name: "Review project" }));
  expect(within(dialog).getByRole("alert")).toHaveTextContent("Phase 1 needs a name.");
});

test("a catalog phase whose name a draft already has is refused", async () => {
  serveProjects();
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);
  await user.type(field(dialog, "Project name"), "Site");
  await user.selectOptions(field(dialog, "Client"), "Acme");
  await user.click(within(dialog).getByRole("button", { name: "Continue to phases" }));
  await user.click(within(dialog).getByRole("button", { name: "+ Add phase" }));
  await user.type(field(within(dialog).getByRole("region", { name: "Phase 1" }), "Name"), "Design");
  const catalogSelect = within(dialog).getByLabelText("Add existing phase");
  await waitFor(() => expect(within(catalogSelect).getByRole("option", { name: "design" })).toBeInTheDocument());
  await user.selectOptions(catalogSelect, "k-design");
  await user.click(within(dialog).getByRole("button", { name: "+ Add to project" }));
  expect(within(dialog).getByRole("alert")).toHaveTextContent("Phase names must be unique. “design” is already in this project.");
  expect(within(dialog).queryByRole("region", { name: "Phase 2" })).not.toBeInTheDocument();
});

test("picking up a phase with the keyboard and cancelling with Escape is announced, and the dialog stays open", async () => {
  serveProjects();
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);
  await user.type(field(dialog, "Project name"), "Site");
  await user.selectOptions(field(dialog, "Client"), "Acme");
  await user.click(within(dialog).getByRole("button", { name: "Continue to phases" }));
  await user.click(within(dialog).getByRole("button", { name: "+ Add phase" }));
  await user.click(within(dialog).getByRole("button", { name: "+ Add phase" }));
  await user.type(field(within(dialog).getByRole("region", { name: "Phase 1" }), "Name"), "Discovery");

  const handle = within(dialog).getByRole("button", { name: "Reorder Discovery" });
  act(() => handle.focus());
  fireEvent.keyDown(handle, { code: "Space", key: " " });
  await waitFor(() => expect(document.body).toHaveTextContent("Picked up Discovery. Position 1 of 2."));
  // The drag listens for keys a moment after the pick-up: press until it hears.
  await waitFor(() => {
    fireEvent.keyDown(handle, { code: "Escape", key: "Escape" });
    expect(document.body).toHaveTextContent("Reordering cancelled. Discovery. Position 1 of 2.");
  });
  expect(screen.getByRole("dialog", { name: "New project" })).toBeInTheDocument();
  expect(within(dialog).getByRole("region", { name: "Phase 1" })).toHaveTextContent("New phase");
});

test.each([
  [["project_phases"], "Project phases are not enabled for this workspace. Continue to create a project using project-level pricing."],
  [["clients"], "Project phases require client management. Continue to create a clientless project using project-level pricing."],
])("with %j off the phases step explains, and no phases are sent", async (off, text) => {
  const served = serveProjects({ off });
  acceptCreate(served);
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);
  await user.type(field(dialog, "Project name"), "Site");
  if (!off.includes("clients")) await user.type(field(dialog, "New client name"), "Fresh Co");
  else expect(within(dialog).queryByLabelText("Client")).not.toBeInTheDocument();
  await user.click(within(dialog).getByRole("button", { name: "Continue to phases" }));
  expect(within(dialog).getByText(text)).toBeInTheDocument();
  expect(within(dialog).queryByRole("button", { name: "+ Add phase" })).not.toBeInTheDocument();
  await user.click(within(dialog).getByRole("button", { name: "Review project" }));
  await user.click(within(dialog).getByRole("button", { name: "Create project" }));
  await waitFor(() => expect(served.writes).toHaveLength(1));
  expect(served.writes[0]!.body).toMatchObject({ phases: [], project: { client_id: null } });
});

test("a refused create shows the Service's message, keeps everything, and a retry of the same body reuses its key", async () => {
  const served = serveProjects();
  acceptCreate(served, () => HttpResponse.json({ error: "phase names must be unique" }, { status: 400 }));
  const user = userEvent.setup();
  renderProjectsPage();
  const dialog = await openDialog(user);
  await user.type(field(dialog, "Project name"), "Site");
  await user.selectOptions(field(dialog, "Client"), "Globex");
  await user.click(within(dialog).getByRole("button", { name: "Continue to phases" }));
  await user.click(within(dialog).getByRole("button", { name: "Review project" }));
  await user.click(within(dialog).getByRole("button", { name: "Create project" }));
  expect(await within(dialog).findByText("phase names must be unique")).toBeInTheDocument();
  expect(within(dialog).getByRole("button", { name: "Create project" })).toBeEnabled();

  await user.click(within(dialog).getByRole("button", { name: "Create project" }));
  await waitFor(() => expect(served.writes).toHaveLength(2));
  expect(served.writes[1]!.headers["idempotency-key"]).toBe(served.writes[0]!.headers["idempotency-key"]);
  expect(served.writes[0]!.body).toMatchObject({ project: { client_id: "c-globex" } });
  expect(served.writes[0]!.body).not.toHaveProperty("client_name");

  // A changed request is a new create.
  await user.click(within(dialog).getByRole("button", { name: "Back" }));
  await user.click(within(dialog).getByRole("button", { name: "Back" }));
  await user.type(field(dialog, "Project name"), " 2");
  await user.click(within(dialog).getByRole("button", { name: "Continue to phases" }));
  await user.click(within(dialog).getByRole("button", { name: "Review project" }));
  await user.click(within(dialog).getByRole("button", { name: "Create project" }));
  await waitFor(() => expect(served.writes).toHaveLength(3));
  expect(served.writes[2]!.headers["idempotency-key"]).not.toBe(served.writes[0]!.headers["idempotency-key"]);
});
