import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { PetWidget } from "./PetWidget";
import { resetOrgSettingsCache } from "../../lib/org/orgSettingsCache";
import { clearSession } from "../../lib/session/session";
import { notifyTimeEntriesChanged } from "../../lib/timeEntriesSignal";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";
import { orgSettings } from "../../test/features";

setupMswServer();

const H = 3600;
const progress = (overrides: Record<string, unknown> = {}) => ({
  gamificationEnabled: true,
  hasManualTargets: true,
  totalTargetSeconds: 8 * H,
  totalLoggedSeconds: 4 * H,
  billableTargetSeconds: 6 * H,
  billableLoggedSeconds: 2 * H,
  totalFraction: 0.5,
  billableFraction: 1 / 3,
  currentStreakDays: 3,
  ...overrides,
});

interface Serve {
  org?: Record<string, unknown>;
  progress?: Record<string, unknown>;
  prefs?: Record<string, unknown> | 404;
}

function serve({ org = { gamificationEnabled: true }, progress: p = progress(), prefs = { enabled: true, petType: "cat", petName: "Tibbles" } }: Serve = {}) {
  const calls = { progress: 0, puts: [] as unknown[] };
  server.use(
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings(org))),
    http.get(`${API}/me/daily-progress`, () => {
      calls.progress += 1;
      return HttpResponse.json(p);
    }),
    http.get(`${API}/me/game-prefs`, () =>
      prefs === 404 ? HttpResponse.json({ error: "NOT_FOUND", message: "No preferences" }, { status: 404 }) : HttpResponse.json(prefs),
    ),
    http.put(`${API}/me/game-prefs`, async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      calls.puts.push(body);
      if ("enabled" in body) return HttpResponse.json({ enabled: body.enabled, petType: "cat", petName: "Tibbles" });
      return HttpResponse.json({ enabled: true, petType: body.pet_type, petName: body.pet_name });
    }),
  );
  return calls;
}

beforeEach(() => {
  signIn();
  resetOrgSettingsCache();
});
afterEach(() => {
  clearSession();
  vi.useRealTimers();
});

/** Lets every pending reply land, then checks nothing is shown. */
async function expectNothingShown(container: HTMLElement, calls: { progress: number }) {
  await waitFor(() => expect(calls.progress).toBeGreaterThan(0));
  await act(async () => {
    await new Promise((r) => setTimeout(r, 20));
  });
  expect(container).toBeEmptyDOMElement();
}

describe("desk companion widget", () => {
  it("shows the full pet with its mood, name, change link, streak and bars, and reacts to pats", async () => {
    serve();
    const user = userEvent.setup();
    render(<PetWidget size="full" hour={10} />);
    const pat = await screen.findByRole("button", { name: "Pat Tibbles — content, 50% of today's target" });
    expect(screen.getByRole("img", { name: "Pet is content" })).toHaveAttribute("src", expect.stringContaining("cat-content"));
    expect(screen.getByRole("button", { name: "Change companion (currently Tibbles)" })).toBeInTheDocument();
    expect(screen.getByText("3-day streak")).toBeInTheDocument();
    expect(screen.getByRole("img", { name: "Total Target: 8:00. 4:00 logged, 4:00 under." })).toBeInTheDocument();
    expect(screen.getByText("Billable: 2:00 of 6:00")).toBeInTheDocument();

    await user.click(pat);
    expect(screen.getByText("Stretching.")).toBeInTheDocument();
    pat.focus();
    await user.keyboard("{Enter}");
    expect(screen.getByText("Ready when you are.")).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByText("Ready when you are.")).not.toBeInTheDocument(), { timeout: 2000 });
  });

  it("in the compact and companion sizes shows only the small picture and the bars", async () => {
    serve();
    const { rerender } = render(<PetWidget size="compact" hour={7} />);
    const picture = await screen.findByRole("img", { name: "Pet is sleeping" });
    expect(picture).toHaveAttribute("src", expect.stringContaining("cat-sleeping-sm"));
    expect(screen.queryByRole("button")).not.toBeInTheDocument();
    rerender(<PetWidget size="companion" hour={7} />);
    expect(screen.getByRole("img", { name: "Pet is sleeping" })).toBeInTheDocument();
    expect(screen.getAllByRole("img", { name: /Target:/ })).toHaveLength(2);
  });

  it.each([
    ["no targets set for the person", { progress: progress({ hasManualTargets: false }) }],
    ["the organisation's companion switched off in the progress", { progress: progress({ gamificationEnabled: false }) }],
  ])("shows nothing with %s", async (_name, setup) => {
    const calls = serve(setup);
    const { container } = render(<PetWidget size="full" />);
    await expectNothingShown(container, calls);
  });

  it("loads nothing when the organisation settings say the companion is off", async () => {
    const calls = serve({ org: { gamificationEnabled: false } });
    const { container } = render(<PetWidget size="full" />);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 50));
    });
    expect(calls.progress).toBe(0);
    expect(container).toBeEmptyDOMElement();
  });

  it("with preferences missing offers the setup card in the full size only; No thanks saves enabled false", async () => {
    const calls = serve({ prefs: 404 });
    const user = userEvent.setup();
    const { unmount } = render(<PetWidget size="full" hour={10} />);
    expect(await screen.findByRole("form", { name: "Meet your desk companion" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "No thanks" }));
    await waitFor(() => expect(calls.puts).toEqual([{ enabled: false }]));
    unmount();

    const { container } = render(<PetWidget size="compact" />);
    await expectNothingShown(container, calls);
  });

  it("sets up a pet: a species resets the name, a blank name is refused, the first save is private", async () => {
    const calls = serve({ prefs: 404 });
    const user = userEvent.setup();
    render(<PetWidget size="full" hour={10} />);
    const name = await screen.findByRole("textbox", { name: "Name" });
    expect(name).toHaveValue("Buster");
    await user.clear(name);
    await user.type(name, "Rex");
    await user.click(screen.getByRole("button", { name: /Penny/ }));
    expect(name).toHaveValue("Penny");

    await user.clear(name);
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Enter a name for your pet");
    expect(calls.puts).toEqual([]);

    await user.type(name, "Mittens");
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("button", { name: /^Pat Mittens — content/ })).toBeInTheDocument();
    expect(calls.puts).toEqual([{ pet_type: "cat", pet_name: "Mittens", visibility: "private" }]);
  });

  it("when hidden offers Show my pet only where re-enabling is allowed", async () => {
    const calls = serve({ prefs: { enabled: false, petType: "cat", petName: "Tibbles" } });
    const user = userEvent.setup();
    const { unmount } = render(<PetWidget size="full" allowReenable hour={10} />);
    await user.click(await screen.findByRole("button", { name: "Show my pet" }));
    expect(await screen.findByRole("button", { name: /^Pat Tibbles/ })).toBeInTheDocument();
    expect(calls.puts).toEqual([{ enabled: true }]);
    unmount();

    const { container } = render(<PetWidget size="full" hour={10} />);
    await expectNothingShown(container, calls);
  });

  it("changes or hides the pet from the change card", async () => {
    const calls = serve();
    const user = userEvent.setup();
    render(<PetWidget size="full" hour={10} />);
    await user.click(await screen.findByRole("button", { name: "Change companion (currently Tibbles)" }));
    expect(screen.getByRole("form", { name: "Change your companion" })).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: "Name" })).toHaveValue("Tibbles");
    await user.click(screen.getByRole("button", { name: /Missy/ }));
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("button", { name: /^Pat Missy/ })).toBeInTheDocument();
    expect(calls.puts).toEqual([{ pet_type: "horse", pet_name: "Missy" }]);

    await user.click(screen.getByRole("button", { name: "Change companion (currently Missy)" }));
    await user.click(screen.getByRole("button", { name: "Hide my pet" }));
    await waitFor(() => expect(screen.queryByRole("button", { name: /^Pat/ })).not.toBeInTheDocument());
    expect(calls.puts).toEqual([{ pet_type: "horse", pet_name: "Missy" }, { enabled: false }]);
  });

  it("offers no change link where changes are not allowed, and reloads the progress when entries change", async () => {
    const calls = serve();
    render(<PetWidget size="full" allowChange={false} hour={10} />);
    await screen.findByRole("button", { name: /^Pat Tibbles/ });
    expect(screen.queryByRole("button", { name: /Change companion/ })).not.toBeInTheDocument();
    const before = calls.progress;
    act(() => notifyTimeEntriesChanged());
    await waitFor(() => expect(calls.progress).toBe(before + 1));
  });

  it("while a timer runs reloads the progress every 15 minutes, pauses while the page is hidden, and catches up when shown again", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    const calls = serve();
    let visibility: DocumentVisibilityState = "visible";
    const spy = vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
    try {
      render(<PetWidget size="compact" timerRunning hour={10} />);
      await screen.findByRole("img", { name: "Pet is content" });
      expect(calls.progress).toBe(1);

      act(() => vi.advanceTimersByTime(900_000));
      await vi.waitFor(() => expect(calls.progress).toBe(2));

      visibility = "hidden";
      act(() => document.dispatchEvent(new Event("visibilitychange")));
      act(() => vi.advanceTimersByTime(1_800_000));
      expect(calls.progress).toBe(2);

      visibility = "visible";
      act(() => document.dispatchEvent(new Event("visibilitychange")));
      await vi.waitFor(() => expect(calls.progress).toBe(3));
    } finally {
      spy.mockRestore();
    }
  });
});
