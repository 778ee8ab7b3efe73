import { http, HttpResponse } from "msw";
import { clearSession } from "../session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import { decideCustomerAuthorisation, getCustomerAuthorisation } from "./api";
import { PublicRequestError } from "./publicRequest";

setupMswServer();
afterEach(() => {
  clearSession();
  document.cookie = "velmora_refresh=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/";
});

// A token with characters that would change the path if sent raw.
const TOKEN = "a/b?c#d e";
const LINK = `${API}/clients/customer-authorisations/${encodeURIComponent(TOKEN)}`;

const publicRequest = {
  clientName: "Acme Inc.",
  projectName: "Website redesign",
  title: "Additional authorisation · revision 1",
  message: "Please approve",
  reason: null,
  approverName: "Dana Whitfield",
  approverEmail: "dana@acme.example",
  lines: [
    {
      scopeId: "s1",
      currency: "USD",
      currentLimitMinor: 0,
      requestedIncreaseMinor: 250000,
      proposedLimitMinor: 250000,
      feesUsedMinor: 1200,
    },
  ],
  status: "viewed",
};

interface Seen {
  method: string;
  url: string;
  credentials: RequestCredentials;
  authorization: string | null;
  cookie: string | null;
  contentType: string | null;
  body: unknown;
}

function capture(reply: () => Response) {
  const seen: Seen[] = [];
  const record = async ({ request }: { request: Request }) => {
    seen.push({
      method: request.method,
      url: request.url,
      credentials: request.credentials,
      authorization: request.headers.get("Authorization"),
      cookie: request.headers.get("Cookie"),
      contentType: request.headers.get("Content-Type"),
      body: request.method === "POST" ? await request.json() : undefined,
    });
    return reply();
  };
  server.use(http.get(LINK, record), http.post(`${LINK}/decision`, record));
  return seen;
}

describe("the customer's calls", () => {
  it("carry neither the signed-in person's token nor cookies, even when a session is stored", async () => {
    signIn("secret-access-token");
    document.cookie = "velmora_refresh=refresh-secret; path=/";
    const seen = capture(() => HttpResponse.json(publicRequest));

    await getCustomerAuthorisation(TOKEN);
    await decideCustomerAuthorisation(TOKEN, "approve", "");

    expect(seen.map((s) => [s.method, s.url])).toEqual([
      ["GET", LINK],
      ["POST", `${LINK}/decision`],
    ]);
    for (const request of seen) {
      expect(request.credentials).toBe("omit");
      expect(request.authorization).toBeNull();
      expect(request.cookie).toBeNull();
      expect(request.contentType).toBe("application/json");
    }
  });

  it.each([
    ["approve", "", { action: "approve", declarationAccepted: true }],
    ["decline", "  Too much  ", { action: "decline", declarationAccepted: true, reason: "Too much" }],
  ] as const)("a %s decision with %j sends %j", async (action, reason, body) => {
    const seen = capture(() => HttpResponse.json({ ...publicRequest, status: "approved" }));
    const reply = await decideCustomerAuthorisation(TOKEN, action, reason);
    expect(seen[0].body).toStrictEqual(body);
    expect(reply?.status).toBe("approved");
  });

  it("reads a decision reply of another shape as recorded, not as a failure", async () => {
    capture(() => HttpResponse.json({ ok: true }));
    await expect(decideCustomerAuthorisation(TOKEN, "approve", "")).resolves.toBeNull();
  });

  it.each([
    ["the error body's text", () => HttpResponse.json({ error: "This link has already been used" }, { status: 410 }), 410, "This link has already been used"],
    ["a blank error text", () => HttpResponse.json({ error: " " }, { status: 404 }), 404, "Request failed (404)"],
    ["an error that is not text", () => HttpResponse.json({ error: { code: 1 } }, { status: 409 }), 409, "Request failed (409)"],
    ["a reply that is not JSON", () => new HttpResponse("<html>Bad gateway</html>", { status: 502 }), 502, "Request failed (502)"],
  ])("a refusal with %s fails with the right text", async (_, reply, status, text) => {
    capture(reply);
    const failure = await getCustomerAuthorisation(TOKEN).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(PublicRequestError);
    expect(failure).toMatchObject({ status, message: text });
  });

  it("refuses a reply that is not a public request", async () => {
    capture(() => HttpResponse.json({ clientName: "Acme Inc." }));
    await expect(getCustomerAuthorisation(TOKEN)).rejects.not.toBeInstanceOf(PublicRequestError);
  });
});
