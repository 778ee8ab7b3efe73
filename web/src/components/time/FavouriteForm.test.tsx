import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { FavouriteForm } from "./FavouriteForm";
import { clearSession } from "../../lib/session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";

setupMswServer();

const projects = [
  { id: "web", name: "Website" },
  { id: "int", name: "Internal" },
];
const phases = [
  { id: "build", name: "Build", projectId: "web", sortOrder: 1 },
  { id: "disc", name: "Discovery", projectId: "web", sortOrder: 0 },
];
const activities = [
  { id: "dev", name: "Development", phaseIds: [] },
  { id: "admin", name: "Administration", phaseIds: [] },
];
const assignments = [{ projectId: "web", taskId: "dev", phaseId: "build", isActive: true }];

beforeEach(() => signIn());
afterEach(() => clearSession());

function renderForm(onSaved = vi.fn()) {
  render(<FavouriteForm projects={projects} phases={phases} activities={activities} assignments={assignments} onSaved={onSaved} onCancel={() => {}} />);
  return onSaved;
}

describe("saving a selection as a favourite", () => {
  it("offers the phase's assigned activities, labels the favourite by its names and sends the default duration", async () => {
    let body: unknown;
    server.use(
      http.post(`${API}/favourites`, async ({ request }) => {
        body = await request.json();
        return HttpResponse.json({ id: "f9", projectId: "web", projectName: "Website", phaseId: "build", phaseName: "Build", taskId: "dev", taskName: "Development", billable: true, defaultDurationSeconds: 5400, notes: null, label: "Website · Build · Development", sortOrder: 3, unavailableReason: null }, { status: 201 });
      }),
    );
    const user = userEvent.setup();
    const onSaved = renderForm();
    const save = screen.getByRole("button", { name: "Save as favourite" });
    expect(save).toBeDisabled();

    await user.selectOptions(screen.getByRole("combobox", { name: "Project" }), "Website");
    expect(screen.getAllByRole("option", { name: /Discovery|Build/ }).map((o) => o.textContent)).toEqual(["Discovery", "Build"]);
    expect(screen.getByText("No activities assigned to this phase.")).toBeInTheDocument();
    await user.selectOptions(screen.getByRole("combobox", { name: "Phase" }), "Build");
    expect(screen.getAllByRole("option", { name: /Development|Administration/ }).map((o) => o.textContent)).toEqual(["Development"]);
    await user.selectOptions(screen.getByRole("combobox", { name: "Activity" }), "Development");
    await user.type(screen.getByRole("textbox", { name: "Duration hours" }), "1");
    await user.type(screen.getByRole("textbox", { name: "Duration minutes" }), "30");
    await user.click(save);

    expect(await screen.findByText("Saved as favourite.")).toBeInTheDocument();
    expect(body).toEqual({ project_id: "web", task_id: "dev", phase_id: "build", default_duration_seconds: 5400, notes: null, label: "Website · Build · Development" });
    expect(onSaved).toHaveBeenCalledWith(expect.objectContaining({ id: "f9" }));
  });

  it("shows the cap text for the cap code and says when the project has no assignments", async () => {
    server.use(
      http.post(`${API}/favourites`, () => HttpResponse.json({ error: "FAVOURITE_CAP_EXCEEDED", message: "Too many" }, { status: 409 })),
    );
    const user = userEvent.setup();
    renderForm();
    await user.selectOptions(screen.getByRole("combobox", { name: "Project" }), "Internal");
    expect(screen.getByText("No activities assigned — showing all.")).toBeInTheDocument();
    await user.selectOptions(screen.getByRole("combobox", { name: "Activity" }), "Administration");
    await user.click(screen.getByRole("button", { name: "Save as favourite" }));
    await waitFor(() => expect(screen.getByRole("alert")).toHaveTextContent("You can save up to 10 favourites."));
  });
});
