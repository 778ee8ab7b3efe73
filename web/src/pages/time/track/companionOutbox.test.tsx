import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { queueOutboxOperation, readOutboxQueue } from "../../../lib/companion/outbox";
import { server } from "../../../test/msw";
import { API, renderTrack, serveCompanion, setupCompanionTests } from "./companionTestKit";

setupCompanionTests();
beforeEach(() => {
  serveCompanion();
});

describe("the outbox in the companion", () => {
  it("says Synced with nothing queued", async () => {
    renderTrack();
    expect(await screen.findByText("Synced")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Open Velmora Time" })).toBeInTheDocument();
  });

  it("keeps a change queued while the Service is unreachable and sends it when the browser is back online", async () => {
    let reachable = false;
    const logged: unknown[] = [];
    server.use(
      http.post(`${API}/track/log`, async ({ request }) => {
        if (!reachable) return HttpResponse.error();
        logged.push(await request.json());
        return HttpResponse.json({ id: "e9" });
      }),
    );
    queueOutboxOperation("log_entry", { hours_seconds: 900 }, "op-1");
    renderTrack();
    expect(await screen.findByText("Offline — 1 change queued")).toBeInTheDocument();
    expect(readOutboxQueue()[0].attempts).toBe(1);

    reachable = true;
    act(() => void window.dispatchEvent(new Event("online")));
    expect(await screen.findByText("Synced")).toBeInTheDocument();
    expect(logged).toEqual([{ hours_seconds: 900, idempotency_key: "op-1" }]);
    expect(readOutboxQueue()).toEqual([]);
  });

  it("shows refused changes in the footer and a dismissible banner", async () => {
    server.use(
      http.post(`${API}/track/timer/start`, () =>
        HttpResponse.json({ error: "This week has been approved", code: "APPROVAL_LOCKED" }, { status: 409 }),
      ),
    );
    queueOutboxOperation("timer_start", { project_id: "p1" }, "op-2");
    renderTrack();
    expect(await screen.findByText("1 change couldn't sync: This week has been approved")).toBeInTheDocument();
    const banner = screen.getByText("This week has been approved").closest('[role="alert"]') as HTMLElement;
    await userEvent.click(banner.querySelector("button") as HTMLElement);
    await waitFor(() => expect(screen.getByText("Synced")).toBeInTheDocument());
    expect(readOutboxQueue()).toEqual([]);
  });
});
