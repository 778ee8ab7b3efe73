import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { MemoryRouter, useLocation } from "react-router";
import type { ComponentType } from "react";
import { PublicRoutes } from "../../app/PublicApp";
import { BrowserRoutes } from "../../app/routes/browserRoutes";
import { TitleSync } from "../../app/TitleSync";
import { clearSession } from "../../lib/session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import { blurControlsWhenDisabled } from "../../test/blurOnDisable";

setupMswServer();
blurControlsWhenDisabled();
afterEach(() => clearSession());

const TOKEN = "tok-1";
const LINK = `${API}/clients/customer-authorisations/${TOKEN}`;

const request = {
  clientName: "Acme Inc.",
  projectName: "Website redesign",
  title: "Additional authorisation · revision 1",
  message: "The redesign needs another sprint.",
  reason: "Internal: overrun on design",
  approverName: "Dana Whitfield",
  approverEmail: "dana.whitfield@acme.example",
  lines: [
    { scopeId: "s1", scopeName: "Website redesign", currency: "USD", currentLimitMinor: 100000, requestedIncreaseMinor: 250000, proposedLimitMinor: 350000, feesUsedMinor: 90050 },
    { scopeId: "s2", scopeName: "Design", currency: "USD", currentLimitMinor: 0, requestedIncreaseMinor: 5000, proposedLimitMinor: null, feesUsedMinor: null },
  ],
  status: "viewed",
};

function WhereAmI() {
  const location = useLocation();
  return <output aria-label="Current location">{location.pathname}</output>;
}

function renderLink(Routes: ComponentType = BrowserRoutes) {
  return render(
    <MemoryRouter initialEntries={[`/customer-authorisations/${TOKEN}`]}>
      <TitleSync />
      <Routes />
      <WhereAmI />
    </MemoryRouter>,
  );
}

interface Seen {
  authorization: string | null;
  body?: unknown;
}

/** Serves the link; every request not listed fails the test (the MSW set-up refuses unhandled ones). */
function serveLink({ read = () => HttpResponse.json(request) as Response | Promise<Response>, decide = () => HttpResponse.json({ ...request, status: "approved" }) as Response | Promise<Response> } = {}) {
  const reads: Seen[] = [];
  const decisions: Seen[] = [];
  server.use(
    http.get(LINK, ({ request: r }) => {
      reads.push({ authorization: r.headers.get("Authorization") });
      return read();
    }),
    http.post(`${LINK}/decision`, async ({ request: r }) => {
      decisions.push({ authorization: r.headers.get("Authorization"), body: await r.json() });
      return decide();
    }),
  );
  return { reads, decisions };
}

const buttons = () => ({
  approve: screen.getByRole("button", { name: "Approve" }),
  requestChanges: screen.getByRole("button", { name: "Request changes" }),
  decline: screen.getByRole("button", { name: "Decline" }),
});
const enabled = () => {
  const b = buttons();
  return { approve: !b.approve.hasAttribute("disabled"), requestChanges: !b.requestChanges.hasAttribute("disabled"), decline: !b.decline.hasAttribute("disabled") };
};
const declaration = () =>
  screen.getByRole("checkbox", { name: "I am the designated customer approver and confirm I have reviewed the current and proposed limits." });
const reasonBox = () => screen.getByRole("textbox", { name: "Reason or comments" });

async function loaded() {
  await screen.findByRole("heading", { name: request.title, level: 2 });
}

describe("the customer decision page", () => {
  // A link opened directly loads the page's own small application; the full
  // one routes to the same page.
  it.each([
    ["the page's own application", PublicRoutes],
    ["the browser application", BrowserRoutes],
  ])("opens for a signed-out visitor in %s without leading to sign-in, and shows the request", async (_, routes) => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    serveLink({ read: () => held.then(() => HttpResponse.json(request)) });
    renderLink(routes);
    expect(await screen.findByText("Loading authorisation request…")).toBeInTheDocument();
    release();
    await loaded();

    const card = screen.getByRole("main", { name: "Customer authorisation" });
    expect(within(card).getByText("Acme Inc. · Website redesign")).toBeInTheDocument();
    // The message written for the customer, not the internal reason.
    expect(within(card).getByText("The redesign needs another sprint.")).toBeInTheDocument();
    expect(within(card).queryByText(/Internal: overrun/)).toBeNull();
    expect(within(card).getByText("Designated approver: Dana Whitfield (dana.whitfield@acme.example)")).toBeInTheDocument();

    const rows = within(card)
      .getAllByRole("row")
      .map((row) => [...row.querySelectorAll("th, td")].map((cell) => cell.textContent?.replace(/\u00a0/g, " ")));
    expect(rows).toEqual([
      ["Scope", "Current limit", "Increase", "Proposed limit", "Used"],
      ["Website redesign", "USD 1,000.00", "USD 2,500.00", "USD 3,500.00", "USD 900.50"],
      ["Design", "USD 0.00", "USD 50.00", "Unvalued", "Unvalued"],
    ]);
    expect(screen.getByRole("status", { name: "Current location" }).textContent).toBe(`/customer-authorisations/${TOKEN}`);
    expect(document.title).toBe("Customer authorisation · Velmora Time");
  });

  it("shows the reason when the request carries no message for the customer, and no email when there is none", async () => {
    serveLink({ read: () => HttpResponse.json({ ...request, message: null, reason: "More hours for QA", approverEmail: null }) });
    renderLink();
    await loaded();
    expect(screen.getByText("More hours for QA")).toBeInTheDocument();
    expect(screen.getByText("Designated approver: Dana Whitfield")).toBeInTheDocument();
  });

  it("sends nothing of a stored session", async () => {
    signIn("secret-access-token");
    const { reads, decisions } = serveLink();
    renderLink();
    await loaded();
    await userEvent.click(declaration());
    await userEvent.click(buttons().approve);
    await screen.findByText("Authorisation approved.");
    expect([...reads, ...decisions].map((s) => s.authorization)).toEqual([null, null]);
  });

  it.each([
    ["the Service's text", () => HttpResponse.json({ error: "This authorisation link has already been used" }, { status: 410 }), "This authorisation link has already been used"],
    ["the status when the reply has no text", () => new HttpResponse("gateway down", { status: 502 }), "Request failed (502)"],
    ["the page's own text when the Service cannot be reached", () => HttpResponse.error(), "Unable to load this authorisation request"],
    ["the page's own text for a reply that is not a request", () => HttpResponse.json({ clientName: "Acme Inc." }), "Unable to load this authorisation request"],
  ])("a link that cannot be loaded shows %s in an alert, and no decision form", async (_, read, text) => {
    serveLink({ read });
    renderLink();
    expect(await screen.findByRole("alert")).toHaveTextContent(text);
    expect(screen.queryByRole("button", { name: "Approve" })).toBeNull();
    expect(screen.queryByText("Acme Inc. · Website redesign")).toBeNull();
  });

  it("offers no decision before the declaration, and asks for a reason before declining or requesting changes", async () => {
    const user = userEvent.setup();
    const { decisions } = serveLink();
    renderLink();
    await loaded();
    expect(reasonBox()).toHaveAccessibleDescription("Required when declining or requesting changes.");

    expect(enabled()).toEqual({ approve: false, requestChanges: false, decline: false });
    await user.type(reasonBox(), "Not this quarter");
    expect(enabled()).toEqual({ approve: false, requestChanges: false, decline: false });
    await user.click(buttons().decline);

    await user.click(declaration());
    expect(enabled()).toEqual({ approve: true, requestChanges: true, decline: true });
    await user.clear(reasonBox());
    await user.type(reasonBox(), "   ");
    expect(enabled()).toEqual({ approve: true, requestChanges: false, decline: false });
    await user.click(declaration());
    expect(enabled()).toEqual({ approve: false, requestChanges: false, decline: false });
    expect(decisions).toEqual([]);
  });

  it.each([
    ["Approve", "", { action: "approve", declarationAccepted: true }, "Authorisation approved."],
    ["Approve", "  Thanks, go ahead ", { action: "approve", declarationAccepted: true, reason: "Thanks, go ahead" }, "Authorisation approved."],
    ["Request changes", " Split design and build ", { action: "request-changes", declarationAccepted: true, reason: "Split design and build" }, "Changes requested."],
    ["Decline", "Not this quarter", { action: "decline", declarationAccepted: true, reason: "Not this quarter" }, "Authorisation declined."],
  ])("%s with the reason %j sends %j and replaces the form by %j", async (label, reason, body, outcome) => {
    const user = userEvent.setup();
    const { decisions } = serveLink();
    renderLink();
    await loaded();
    await user.click(declaration());
    if (reason) await user.type(reasonBox(), reason);
    await user.click(screen.getByRole("button", { name: label }));

    const done = await screen.findByText(outcome);
    expect(done).toHaveFocus();
    expect(decisions.map((d) => d.body)).toStrictEqual([body]);
    expect(screen.queryByRole("form", { name: "Decision" })).toBeNull();
    expect(screen.queryByRole("button", { name: label })).toBeNull();
    // The request stays on screen beside the outcome.
    expect(screen.getByText("Acme Inc. · Website redesign")).toBeInTheDocument();
  });

  it("holds every button while the decision is sent, and a refusal keeps the form as it was", async () => {
    const user = userEvent.setup();
    let answer!: (reply: Response) => void;
    const { decisions } = serveLink({ decide: () => new Promise<Response>((resolve) => (answer = resolve)) });
    renderLink();
    await loaded();
    await user.click(declaration());
    await user.type(reasonBox(), "Split it");
    await user.click(buttons().requestChanges);

    expect(await screen.findByRole("button", { name: "Saving…" })).toBeDisabled();
    const form = screen.getByRole("form", { name: "Decision" });
    expect(within(form).getAllByRole("button").map((b) => [b.textContent, b.hasAttribute("disabled")])).toEqual([
      ["Approve", true],
      ["Saving…", true],
      ["Decline", true],
    ]);
    expect(form).toHaveAttribute("aria-busy", "true");
    await user.click(within(form).getByRole("button", { name: "Approve" }));
    expect(decisions).toHaveLength(1);

    answer(HttpResponse.json({ error: "This authorisation request was withdrawn" }, { status: 410 }));
    expect(await screen.findByRole("alert")).toHaveTextContent("This authorisation request was withdrawn");
    expect(declaration()).toBeChecked();
    expect(reasonBox()).toHaveValue("Split it");
    expect(enabled()).toEqual({ approve: true, requestChanges: true, decline: true });
    await waitFor(() => expect(buttons().requestChanges).toHaveFocus());
    expect(screen.queryByText("Changes requested.")).toBeNull();
  });

  it("says the decision could not be recorded when the Service cannot be reached, and a retry can succeed", async () => {
    const user = userEvent.setup();
    let fail = true;
    const { decisions } = serveLink({ decide: () => (fail ? HttpResponse.error() : HttpResponse.json({ ...request, status: "approved" })) });
    renderLink();
    await loaded();
    await user.click(declaration());
    await user.click(buttons().approve);
    expect(await screen.findByRole("alert")).toHaveTextContent("The decision could not be recorded");
    await waitFor(() => expect(buttons().approve).toHaveFocus());

    fail = false;
    await user.click(buttons().approve);
    await screen.findByText("Authorisation approved.");
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    expect(decisions).toHaveLength(2);
  });
});
