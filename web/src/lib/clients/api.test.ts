import { http, HttpResponse } from "msw";
import { clearSession } from "../session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import {
  createClient,
  createContact,
  deleteContact,
  getClientDashboard,
  listClientContacts,
  listClients,
  setContactAccess,
  updateClient,
  updateContact,
  type ContactBody,
} from "./api";

setupMswServer();
beforeEach(() => signIn());
afterEach(() => clearSession());

const client = { id: "c/1", name: "Acme Inc.", currency: "AUD", isActive: true };
const contact = { id: "k1", firstName: "Ada", lastName: "Lane", isPrimary: true, commercialRoles: ["billing"], projectGrants: [] };
const contactBody: ContactBody = {
  firstName: "Ada",
  lastName: "Lane",
  title: null,
  email: null,
  phoneOffice: null,
  phoneMobile: null,
  isPrimary: true,
  commercialRoles: ["billing"],
};

interface Seen {
  method: string;
  path: string;
  body: unknown;
}

function recordEveryCall(reply: (path: string) => unknown): Seen[] {
  const seen: Seen[] = [];
  server.use(
    http.all(`${API}/clients*`, async ({ request }) => {
      const url = new URL(request.url);
      const path = url.pathname.replace(/^\/api/, "");
      const text = request.method === "GET" || request.method === "DELETE" ? "" : await request.text();
      seen.push({ method: request.method, path, body: text ? JSON.parse(text) : undefined });
      const body = reply(path);
      return body === undefined ? new HttpResponse(null, { status: 204 }) : HttpResponse.json(body);
    }),
  );
  return seen;
}

describe("clients calls", () => {
  it.each([
    ["list clients", () => listClients(), "GET", "/clients", undefined],
    ["create client", () => createClient({ name: "Acme Inc." }), "POST", "/clients", { name: "Acme Inc." }],
    ["edit client", () => updateClient("c/1", { name: "Acme", currency: "EUR" }), "PATCH", "/clients/c%2F1", { name: "Acme", currency: "EUR" }],
    ["archive client", () => updateClient("c/1", { is_active: false }), "PATCH", "/clients/c%2F1", { is_active: false }],
    ["workspace aggregate", () => getClientDashboard("c/1"), "GET", "/clients/c%2F1/dashboard", undefined],
    ["list contacts", () => listClientContacts("c/1"), "GET", "/clients/c%2F1/contacts", undefined],
    ["create contact", () => createContact("c/1", contactBody), "POST", "/clients/c%2F1/contacts", contactBody],
    ["edit contact", () => updateContact("k1", contactBody), "PATCH", "/clients/contacts/k1", contactBody],
    ["delete contact", () => deleteContact("k1"), "DELETE", "/clients/contacts/k1", undefined],
    [
      "set customer access",
      () => setContactAccess("k1", { roles: ["primary", "billing"], grants: [] }),
      "PATCH",
      "/clients/contacts/k1/commercial-access",
      { roles: ["primary", "billing"], grants: [] },
    ],
  ] as const)("%s sends %s to its path with its body", async (_name, call, method, path, body) => {
    const seen = recordEveryCall((p) => {
      if (p === "/clients") return method === "GET" ? [client] : client;
      if (p.endsWith("/dashboard")) return { client };
      if (p.endsWith("/contacts")) return method === "GET" ? [contact] : contact;
      if (p.endsWith("/commercial-access") || method === "DELETE") return undefined;
      return p.startsWith("/clients/contacts/") ? contact : client;
    });
    await call();
    expect(seen).toEqual([{ method, path, body }]);
  });

  it("takes a reply-less archive and rejects a malformed contact reply", async () => {
    recordEveryCall(() => undefined);
    await expect(updateClient("c1", { is_active: true })).resolves.toBeUndefined();
    server.use(http.post(`${API}/clients/c1/contacts`, () => HttpResponse.json({ firstName: "Ada" })));
    await expect(createContact("c1", contactBody)).rejects.toThrow();
  });
});
