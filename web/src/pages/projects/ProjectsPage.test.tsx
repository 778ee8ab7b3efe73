import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { clearSession } from "../../lib/session/session";
import { signIn } from "../../test/fixtures";
import { API, server, setupMswServer } from "../../test/msw";
import { ARCHIVED, recordWrites, renderProjectsPage, serveProjects } from "./projectsTestKit";

setupMswServer();

beforeEach(() => {
  clearSession();
  localStorage.clear();
});

const rowNames = () =>
  within(screen.getByRole("table"))
    .getAllByRole("row")
    .slice(1)
    .map((row) => within(row).getByRole("link").textContent);

test("a manager searches, filters, sorts and clears; the count follows", async () => {
  signIn("t", { role: "manager" });
  serveProjects();
  const user = userEvent.setup();
  renderProjectsPage();

  expect(await screen.findByText("Showing 3 of 3 projects")).toBeInTheDocument();
  expect(rowNames()).toEqual(["Alpha 2", "Alpha 10", "Website redesign"]);
  expect(screen.getByRole("columnheader", { name: /Project/ })).toHaveAttribute("aria-sort", "ascending");
  expect(screen.getByRole("link", { name: "New template" })).toHaveAttribute("href", "/settings/project-templates?new=1");
  expect(screen.queryByRole("button", { name: "Clear filters" })).not.toBeInTheDocument();

  await user.click(screen.getByRole("button", { name: /^Project/ }));
  expect(rowNames()).toEqual(["Website redesign", "Alpha 10", "Alpha 2"]);
  expect(screen.getByRole("columnheader", { name: /Project/ })).toHaveAttribute("aria-sort", "descending");

  await user.click(screen.getByRole("button", { name: /^Client/ }));
  // No client sorts first; the others by client name.
  expect(rowNames()).toEqual(["Alpha 2", "Website redesign", "Alpha 10"]);
  expect(screen.getByRole("columnheader", { name: /Project/ })).toHaveAttribute("aria-sort", "none");

  await user.type(screen.getByPlaceholderText("Project, code, or client…"), "ACME web");
  expect(rowNames()).toEqual(["Website redesign"]);
  expect(screen.getByText("Showing 1 of 3 projects")).toBeInTheDocument();

  await user.selectOptions(screen.getByLabelText("Type"), "Fixed fee");
  expect(screen.getByText("No projects match your filters.")).toBeInTheDocument();
  await user.click(screen.getAllByRole("button", { name: "Clear filters" })[0]!);
  expect(screen.getByPlaceholderText("Project, code, or client…")).toHaveValue("");
  expect(screen.getByText("Showing 3 of 3 projects")).toBeInTheDocument();

  await user.selectOptions(screen.getByLabelText("Client"), "Globex");
  expect(rowNames()).toEqual(["Alpha 10"]);
});

test("the status filter asks the Service and is remembered for the next visit", async () => {
  signIn("t", { role: "manager" });
  const served = serveProjects();
  const user = userEvent.setup();
  const { unmount } = renderProjectsPage();
  await screen.findByText("Showing 3 of 3 projects");
  await user.selectOptions(screen.getByLabelText("Status"), "Archived");
  expect(await screen.findByRole("link", { name: "Legacy site" })).toBeInTheDocument();
  expect(within(screen.getByRole("table")).getByText("Archived")).toBeInTheDocument();
  expect(screen.getByRole("button", { name: "Clear filters" })).toBeInTheDocument();
  unmount();

  renderProjectsPage();
  expect(await screen.findByRole("link", { name: "Legacy site" })).toBeInTheDocument();
  expect(screen.getByLabelText("Status")).toHaveValue("archived");
  await userEvent.setup().selectOptions(screen.getByLabelText("Status"), "All statuses");
  expect(await screen.findByText("Showing 4 of 4 projects")).toBeInTheDocument();
  expect(served.projectQueries).toEqual(["", "?status=archived", "?status=archived", "?status=all"]);
});

test("a member sees the list read-only", async () => {
  signIn("t", { role: "member" });
  serveProjects();
  renderProjectsPage();
  await screen.findByText("Showing 3 of 3 projects");
  expect(screen.queryByRole("button", { name: "+ New project" })).not.toBeInTheDocument();
  expect(screen.queryByRole("link", { name: "New template" })).not.toBeInTheDocument();
  expect(screen.queryByRole("button", { name: /^Archive/ })).not.toBeInTheDocument();
});

test.each([
  [[], "Create your first project to start tracking time and billing clients.", "Project, code, or client…"],
  [["clients"], "Create your first project to start tracking time.", "Project or code…"],
])("with %j off, no projects at all shows the first-run state", async (off, description, placeholder) => {
  signIn("t", { role: "admin" });
  serveProjects({ off, projects: [] });
  renderProjectsPage();
  expect(await screen.findByText("No projects yet")).toBeInTheDocument();
  await waitFor(() => expect(screen.getByText(description)).toBeInTheDocument());
  expect(screen.getByPlaceholderText(placeholder)).toBeInTheDocument();
  expect(screen.getAllByRole("button", { name: "+ New project" })).toHaveLength(2);
  expect(screen.queryByLabelText("Client") !== null).toBe(off.length === 0);
});

test("archive asks first, archives and reloads; unarchive likewise", async () => {
  signIn("t", { role: "admin" });
  const served = serveProjects();
  recordWrites(served, "delete", "/projects/:id", () => new HttpResponse(null, { status: 204 }));
  recordWrites(served, "post", "/projects/:id/unarchive", () => new HttpResponse(null, { status: 204 }));
  const user = userEvent.setup();
  renderProjectsPage();
  await screen.findByText("Showing 3 of 3 projects");

  await user.click(screen.getByRole("button", { name: "Archive Website redesign" }));
  const dialog = screen.getByRole("alertdialog", { name: "Archive “Website redesign”?" });
  expect(dialog).toHaveTextContent(
    "The project will be hidden from active lists. Its time entries and history will be retained, and you can unarchive it later.",
  );
  await user.click(within(dialog).getByRole("button", { name: "Archive" }));
  await waitFor(() => expect(served.projectQueries).toHaveLength(2));
  expect(served.writes.map((w) => `${w.method} ${w.path}`)).toEqual(["DELETE /projects/p1"]);
  expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();

  await user.selectOptions(screen.getByLabelText("Status"), "Archived");
  await user.click(await screen.findByRole("button", { name: `Unarchive ${ARCHIVED[0]!.name}` }));
  await user.click(within(screen.getByRole("alertdialog", { name: "Unarchive “Legacy site”?" })).getByRole("button", { name: "Unarchive" }));
  await waitFor(() => expect(served.writes.map((w) => `${w.method} ${w.path}`)).toEqual(["DELETE /projects/p1", "POST /projects/p9/unarchive"]));
});

test("failures: the list stays as it was with the page's message; a refused archive says why", async () => {
  signIn("t", { role: "admin" });
  serveProjects();
  const user = userEvent.setup();
  renderProjectsPage();
  await screen.findByText("Showing 3 of 3 projects");

  server.use(
    http.get(`${API}/projects`, () => HttpResponse.json({ error: "down" }, { status: 500 })),
    http.delete(`${API}/projects/:id`, () => HttpResponse.json({ error: "Project is locked" }, { status: 409 })),
  );
  await user.click(screen.getByRole("button", { name: "Archive Alpha 2" }));
  await user.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Archive" }));
  expect(await screen.findByText("Project is locked")).toBeInTheDocument();
  expect(await screen.findByText("Failed to load projects")).toBeInTheDocument();
  expect(screen.getByText("Showing 3 of 3 projects")).toBeInTheDocument();
});
