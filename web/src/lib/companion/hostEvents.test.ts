import { companionEvents, favouriteToResumeRecent, idleSecondsFromPayload, runningTimerLabel } from "./hostEvents";

describe("idle payload", () => {
  it.each([
    [900, 900],
    ["315", 315],
    [" 60 ", 60],
    ["ten", 0],
    ["", 0],
    [null, 0],
    [{ seconds: 5 }, 0],
    [-4, 0],
    [Number.NaN, 0],
  ])("%j reads as %d seconds", (payload, seconds) => {
    expect(idleSecondsFromPayload(payload)).toBe(seconds);
  });
});

describe("event rules", () => {
  it("subscribes per surface", () => {
    expect(companionEvents("desktop-popover")).toEqual(["idle-detected", "tray-resume-latest", "tray-toggle-timer", "tray-resume-recent"]);
    expect(companionEvents("mobile-app")).toEqual(["timer-stop-requested"]);
    expect(companionEvents("web-compact")).toEqual([]);
  });

  it("matches tray ids as text and only among displayed favourites", () => {
    const displayed = [{ id: "12" }, { id: "f2" }];
    expect(favouriteToResumeRecent(displayed, 12)?.id).toBe("12");
    expect(favouriteToResumeRecent(displayed, "f3")).toBeUndefined();
    expect(favouriteToResumeRecent(displayed, null)).toBeUndefined();
  });

  it("names the running timer by what is known", () => {
    expect(runningTimerLabel("Acme", null, "Build")).toBe("Acme · Build");
    expect(runningTimerLabel("Acme", "Design", "Build")).toBe("Acme · Design · Build");
    expect(runningTimerLabel(undefined, undefined, undefined)).toBe("Current timer");
  });
});
