import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { notifyTimeEntriesChanged } from "../../../lib/timeEntriesSignal";
import { server } from "../../../test/msw";
import { API, entry, renderTrack, serveCompanion, setupCompanionTests } from "./companionTestKit";

setupCompanionTests();
afterEach(() => {
  vi.useRealTimers();
});

/** The catalogue's calls fail (no network yet) until `up` is set. */
function catalogueOffline(state: { up: boolean }) {
  const unreachable = () => (state.up ? undefined : HttpResponse.error());
  server.use(
    http.get(`${API}/projects`, unreachable),
    http.get(`${API}/tasks`, unreachable),
    http.get(`${API}/phases`, unreachable),
    http.get(`${API}/task-assignments`, unreachable),
  );
}

describe("a first load that failed", () => {
  it.each([
    [
      "when the connection comes back",
      () => {
        act(() => {
          window.dispatchEvent(new Event("online"));
        });
      },
    ],
    [
      "on the regular refresh",
      () => {
        act(() => {
          vi.advanceTimersByTime(10_000);
        });
      },
    ],
  ])("loads projects and activities again %s", async (_, recover) => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    serveCompanion({ entries: [entry({ id: "a", hoursSeconds: 3600, notes: "Specs" })] });
    const network = { up: false };
    catalogueOffline(network);
    renderTrack();
    // Loaded without names: the row cannot say which project or activity it is.
    expect(await screen.findByText("Specs")).toBeInTheDocument();
    expect(screen.queryByText(/Acme/)).not.toBeInTheDocument();
    expect(await screen.findByRole("alert")).toBeInTheDocument();

    network.up = true;
    recover();
    expect(await screen.findByText(/Acme · Build/)).toBeInTheDocument();
    await waitFor(() => expect(screen.queryByRole("alert")).not.toBeInTheDocument());
  });
});

describe("changes made elsewhere", () => {
  it("shows an entry another window saved as soon as it says so", async () => {
    const service = serveCompanion({ entries: [entry({ id: "a", hoursSeconds: 3600, notes: "Specs" })] });
    renderTrack();
    expect(await screen.findByText("1:00 logged")).toBeInTheDocument();
    service.entries = [...service.entries, entry({ id: "b", hoursSeconds: 1800, notes: "Review" })];
    act(() => notifyTimeEntriesChanged());
    expect(await screen.findByText("Review")).toBeInTheDocument();
    expect(screen.getByText("1:30 logged")).toBeInTheDocument();
  });
});

describe("a companion left open over midnight", () => {
  it.each([
    ["looking at today moves on to the new day", null, "Today · Thu, 17 Dec", "2026-12-17"],
    ["looking at an earlier day stays there", "Previous day", "Tue, 15 Dec", "2026-12-15"],
  ])("%s", async (_, navigate, label, asked) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 11, 16, 23, 59, 0));
    serveCompanion();
    const days: string[] = [];
    server.use(
      http.get(`${API}/time-entries`, ({ request }) => {
        days.push(new URL(request.url).searchParams.get("from") ?? "");
        return HttpResponse.json([]);
      }),
    );
    renderTrack();
    const heading = (name: string) => screen.findByRole("heading", { name });
    expect(await heading("Today · Wed, 16 Dec")).toBeInTheDocument();
    if (navigate) {
      fireEvent.click(screen.getByRole("button", { name: navigate }));
      expect(await heading("Tue, 15 Dec")).toBeInTheDocument();
    }

    vi.setSystemTime(new Date(2026, 11, 17, 0, 1, 0));
    days.length = 0;
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(await heading(label)).toBeInTheDocument();
    // The shown range is read again, and so is the new day, where a timer
    // started after midnight lives.
    await waitFor(() => expect(days).toContain(asked));
    expect(days).toContain("2026-12-17");
  });
});
