import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { Link, MemoryRouter, Route, Routes } from "react-router";
import { clearSession } from "../../lib/session/session";
import { signIn } from "../../test/fixtures";
import { API, server, setupMswServer } from "../../test/msw";
import { clientDashboardSchema } from "../../lib/clients/schemas";
import ClientWorkspacePage from "./ClientWorkspacePage";
import { CLIENT_ID, MANAGER, renderWorkspace, serveWorkspace } from "./workspaceTestKit";

setupMswServer();
beforeEach(() => signIn());
afterEach(() => clearSession());

const contactsTable = async () => {
  const section = await screen.findByRole("region", { name: "Contacts" });
  return within(section).findByRole("table");
};

describe("client workspace", () => {
  it("shows the client with its header people, projects and contacts, and titles the window", async () => {
    serveWorkspace();
    renderWorkspace();
    expect(await screen.findByRole("heading", { level: 1, name: /Acme Inc\./ })).toBeInTheDocument();
    await waitFor(() => expect(document.title).toMatch(/^Acme Inc\. · Client/));
    expect(screen.getByRole("link", { name: "Ada Lane" })).toHaveAttribute("href", "mailto:ada@acme.test");
    const projects = screen.getByRole("region", { name: "Projects" });
    expect(within(projects).getByText("Active 1")).toBeInTheDocument();
    expect(within(projects).getByText("Unconfigured")).toBeInTheDocument();
    expect(within(projects).queryByText("Old site")).not.toBeInTheDocument();
    await userEvent.click(within(projects).getByRole("button", { name: "Show archived projects (1)" }));
    expect(within(projects).getByText("Old site")).toBeInTheDocument();
    const table = await contactsTable();
    expect(within(table).getByText("Primary")).toBeInTheDocument();
    expect(within(table).getByText("Website redesign: authorisation approver")).toBeInTheDocument();
  });

  it.each([
    ["a member", {}, false],
    ["a manager", MANAGER, true],
  ])("%s sees the writing controls only with the right to manage", async (_who, capabilities, manages) => {
    serveWorkspace({ capabilities });
    renderWorkspace();
    const table = await contactsTable();
    const present = (element: HTMLElement | null) => (manages ? expect(element).toBeInTheDocument() : expect(element).not.toBeInTheDocument());
    present(screen.queryByRole("button", { name: /^Actions/ }));
    present(screen.queryByRole("button", { name: "Add contact" }));
    present(screen.queryByRole("button", { name: "+ New contact" }));
    present(screen.queryByRole("link", { name: "New project" }));
    present(within(table).queryByRole("button", { name: "Edit Ada Lane" }));
    present(within(table).queryByRole("button", { name: "Delete Ada Lane" }));
    present(within(table).queryByRole("columnheader", { name: "Actions" }));
  });

  it("shows 'Client not found.' for an unknown client", async () => {
    serveWorkspace();
    renderWorkspace("/clients/c-gone");
    expect(await screen.findByText("Client not found.")).toBeInTheDocument();
    expect(document.title).toMatch(/^Client ·/);
  });

  it("drops the answer of the client left behind when the route changes", async () => {
    serveWorkspace();
    const parse = vi.spyOn(clientDashboardSchema, "parse");
    let releaseOld: () => void = () => undefined;
    const oldHeld = new Promise<void>((resolve) => (releaseOld = resolve));
    server.use(
      http.get(`${API}/clients/c-old/dashboard`, async () => {
        await oldHeld;
        return HttpResponse.json({ client: { id: "c-old", name: "Old Client", currency: "AUD", isActive: true } });
      }),
    );
    render(
      <MemoryRouter initialEntries={["/clients/c-old"]}>
        <Link to={`/clients/${CLIENT_ID}`}>Go to Acme</Link>
        <Routes>
          <Route path="/clients/:id" element={<ClientWorkspacePage />} />
        </Routes>
      </MemoryRouter>,
    );
    await waitFor(() => expect(screen.getByRole("status", { name: "Loading" })).toBeInTheDocument());
    await userEvent.click(screen.getByRole("link", { name: "Go to Acme" }));
    await contactsTable();
    releaseOld();
    // Once the late answer has been read, give its callbacks their turn.
    await waitFor(() => expect(parse.mock.results.some((r) => r.type === "return" && r.value.client.id === "c-old")).toBe(true));
    await act(async () => undefined);
    expect(screen.getByRole("heading", { level: 1, name: /Acme Inc\./ })).toBeInTheDocument();
    expect(screen.queryByText("Old Client")).not.toBeInTheDocument();
    expect(document.title).toMatch(/^Acme Inc\. · Client/);
    parse.mockRestore();
  });

  it("opens and walks the Actions menu by keyboard", async () => {
    serveWorkspace();
    renderWorkspace();
    const button = await screen.findByRole("button", { name: /^Actions/ });
    button.focus();
    await userEvent.keyboard("{ArrowDown}");
    const menu = screen.getByRole("menu", { name: "Actions" });
    const items = within(menu).getAllByRole("menuitem");
    expect(items.map((item) => item.textContent)).toEqual(["New project", "Create invoice proposal", "Edit client", "Archive client"]);
    expect(items[0]).toHaveFocus();
    expect(items[0]).toHaveAttribute("href", `/projects?clientId=${CLIENT_ID}`);
    expect(items[1]).toHaveAttribute("href", `/invoices?clientId=${CLIENT_ID}`);
    await userEvent.keyboard("{ArrowUp}");
    expect(items[3]).toHaveFocus();
    await userEvent.keyboard("{Home}{ArrowDown}");
    expect(items[1]).toHaveFocus();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    expect(button).toHaveFocus();
    await userEvent.keyboard("{ArrowUp}");
    expect(screen.getAllByRole("menuitem")[3]).toHaveFocus();
    await userEvent.keyboard("{ArrowUp}{Enter}");
    expect(await screen.findByRole("dialog", { name: "Edit client" })).toBeInTheDocument();
  });

  it("leaves invoice proposals out of the menu without the right to invoice", async () => {
    serveWorkspace({ capabilities: { canManageClient: true } });
    renderWorkspace();
    await userEvent.click(await screen.findByRole("button", { name: /^Actions/ }));
    expect(screen.queryByRole("menuitem", { name: "Create invoice proposal" })).not.toBeInTheDocument();
  });

  it("archives after the confirmation and reloads", async () => {
    const service = serveWorkspace();
    renderWorkspace();
    await userEvent.click(await screen.findByRole("button", { name: /^Actions/ }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Archive client" }));
    const dialog = screen.getByRole("alertdialog", { name: "Archive “Acme Inc.”?" });
    await userEvent.click(within(dialog).getByRole("button", { name: "Archive client" }));
    expect(await screen.findByText("Inactive")).toBeInTheDocument();
    expect(service.writes()).toEqual([{ method: "PATCH", path: `/clients/${CLIENT_ID}`, body: { is_active: false } }]);
  });

  it("renames the client in Edit client", async () => {
    const service = serveWorkspace();
    renderWorkspace();
    await userEvent.click(await screen.findByRole("button", { name: /^Actions/ }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Edit client" }));
    const dialog = screen.getByRole("dialog", { name: "Edit client" });
    const name = within(dialog).getByLabelText("Name");
    await userEvent.clear(name);
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("A name and configured currency are required");
    await userEvent.type(name, " Acme Pty ");
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("heading", { level: 1, name: /Acme Pty/ })).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    // Currencies are not managed here, so none is sent.
    expect(service.writes()).toEqual([{ method: "PATCH", path: `/clients/${CLIENT_ID}`, body: { name: "Acme Pty" } }]);
  });

  it("deletes a contact after the confirmation", async () => {
    const service = serveWorkspace();
    renderWorkspace();
    const table = await contactsTable();
    await userEvent.click(within(table).getByRole("button", { name: "Delete Ada Lane" }));
    const dialog = screen.getByRole("alertdialog", { name: "Delete “Ada Lane”?" });
    await userEvent.click(within(dialog).getByRole("button", { name: "Delete contact" }));
    expect(await screen.findByText("No contacts yet")).toBeInTheDocument();
    expect(service.writes()).toEqual([{ method: "DELETE", path: "/clients/contacts/k-ada", body: undefined }]);
  });
});

describe("contact form", () => {
  const openNewContact = async () => {
    await userEvent.click(await screen.findByRole("button", { name: "Add contact" }));
    return screen.getByRole("dialog", { name: "New contact" });
  };

  it("asks for a name before sending anything", async () => {
    const service = serveWorkspace();
    renderWorkspace();
    const dialog = await openNewContact();
    expect(within(dialog).getByLabelText("First name")).toHaveFocus();
    await userEvent.type(within(dialog).getByLabelText("Title"), "CTO");
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("First or last name is required");
    expect(service.writes()).toEqual([]);
  });

  it("after a failed access call, saving again edits the contact it created instead of creating a second", async () => {
    const service = serveWorkspace();
    service.failAccess = [400];
    renderWorkspace();
    const dialog = await openNewContact();
    await userEvent.type(within(dialog).getByLabelText("First name"), "Cy");
    await userEvent.type(within(dialog).getByLabelText("Last name"), "Moss");
    const project = within(dialog).getByRole("group", { name: "Website redesign" });
    await userEvent.click(within(project).getByRole("checkbox", { name: "commercial viewer" }));
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("Grant dates are not valid");
    // The created contact shows behind the open form.
    expect(await within(await contactsTable()).findByText("Cy Moss")).toBeInTheDocument();

    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    const writes = service.writes().map(({ method, path }) => `${method} ${path}`);
    expect(writes).toEqual([
      `POST /clients/${CLIENT_ID}/contacts`,
      "PATCH /clients/contacts/k-new-1/commercial-access",
      "PATCH /clients/contacts/k-new-1",
      "PATCH /clients/contacts/k-new-1/commercial-access",
    ]);
    expect(service.contacts.filter((c) => c.lastName === "Moss")).toHaveLength(1);
  });

  it("without the right to administer access shows no access fields and sends only the contact call", async () => {
    const service = serveWorkspace({ capabilities: { canManageClient: true } });
    renderWorkspace();
    const dialog = await openNewContact();
    expect(within(dialog).queryByRole("group", { name: "Relationship roles" })).not.toBeInTheDocument();
    expect(within(dialog).queryByRole("group", { name: "Customer project access" })).not.toBeInTheDocument();
    await userEvent.type(within(dialog).getByLabelText("Last name"), "Moss");
    await userEvent.type(within(dialog).getByLabelText("Email"), "  ");
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(service.writes()).toEqual([
      {
        method: "POST",
        path: `/clients/${CLIENT_ID}/contacts`,
        body: { firstName: null, lastName: "Moss", title: null, email: null, phoneOffice: null, phoneMobile: null, isPrimary: false, commercialRoles: [] },
      },
    ]);
  });

  it("editing starts from the contact and unticking its only capability removes the grant", async () => {
    const service = serveWorkspace();
    renderWorkspace();
    const table = await contactsTable();
    await userEvent.click(within(table).getByRole("button", { name: "Edit Ada Lane" }));
    const dialog = screen.getByRole("dialog", { name: "Edit contact" });
    expect(within(dialog).getByLabelText("Email")).toHaveValue("ada@acme.test");
    expect(within(dialog).getByRole("checkbox", { name: "Primary contact" })).toBeChecked();
    const project = within(dialog).getByRole("group", { name: "Website redesign" });
    expect(within(project).getByLabelText("Effective from")).toHaveValue("2026-01-01");
    await userEvent.click(within(project).getByRole("checkbox", { name: "authorisation approver" }));
    expect(within(project).queryByLabelText("Effective from")).not.toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(service.writes().at(-1)).toEqual({
      method: "PATCH",
      path: "/clients/contacts/k-ada/commercial-access",
      body: { roles: ["primary", "billing"], grants: [] },
    });
    expect(await within(await contactsTable()).findByText("Primary")).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByText("Website redesign: authorisation approver")).not.toBeInTheDocument());
  });
});
