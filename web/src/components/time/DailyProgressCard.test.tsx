import { act, render, screen, waitFor } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { DailyProgressCard } from "./DailyProgressCard";
import { notifyTimeEntriesChanged } from "../../lib/timeEntriesSignal";
import { clearSession } from "../../lib/session/session";
import { API, server, setupMswServer } from "../../test/msw";
import { signIn } from "../../test/fixtures";

setupMswServer();
beforeEach(() => signIn());
afterEach(() => clearSession());

describe("DailyProgressCard", () => {
  it("draws today's bars, marks time over the target, and reloads when entries change", async () => {
    let logged = 3600;
    server.use(
      http.get(`${API}/me/daily-progress`, () =>
        HttpResponse.json({ totalTargetSeconds: 7200, totalLoggedSeconds: logged, billableTargetSeconds: 3600, billableLoggedSeconds: 0 }),
      ),
    );
    render(<DailyProgressCard />);
    expect(await screen.findByRole("img", { name: "Total Target: 2:00. 1:00 logged, 1:00 under." })).toBeInTheDocument();
    expect(screen.queryByTestId("target-overflow")).not.toBeInTheDocument();

    logged = 9000;
    act(() => notifyTimeEntriesChanged());
    expect(await screen.findByRole("img", { name: "Total Target: 2:00. 2:30 logged, 0:30 over." })).toBeInTheDocument();
    expect(screen.getAllByTestId("target-overflow")).toHaveLength(1);
  });

  it("says when there is no target today, and when loading failed", async () => {
    server.use(http.get(`${API}/me/daily-progress`, () => HttpResponse.json({ totalLoggedSeconds: 600 })));
    const { unmount } = render(<DailyProgressCard />);
    expect(await screen.findByText("No target for today.")).toBeInTheDocument();
    unmount();

    server.use(http.get(`${API}/me/daily-progress`, () => HttpResponse.json({ error: "down" }, { status: 500 })));
    render(<DailyProgressCard />);
    await waitFor(() => expect(screen.getByText("Could not load today's progress.")).toBeInTheDocument());
  });
});
