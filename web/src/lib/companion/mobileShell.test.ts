import { compactAndroidBackAction } from "./androidBack";
import { holdsStopRequest } from "./stopRequests";
import { notificationDescription, notificationStartedAtMs, permissionAnswer } from "./timerNotification";

const NOW = Date.parse("2026-12-16T10:00:00Z");

describe("the timer notification's fields", () => {
  it.each([
    ["Acme · Build", "Acme · Build"],
    ["  Acme  ", "Acme"],
    ["   ", "Tracking time"],
    [null, "Tracking time"],
  ])("label %j is described as %j", (label, description) => {
    expect(notificationDescription(label)).toBe(description);
  });

  it.each([
    ["2026-12-16T09:30:00Z", Date.parse("2026-12-16T09:30:00Z")],
    [null, NOW],
    ["soon", NOW],
  ])("start %j is sent as %i", (startedAt, ms) => {
    expect(notificationStartedAtMs(startedAt, NOW)).toBe(ms);
  });

  it.each([
    ["granted", "granted"],
    ["denied", "denied"],
    ["prompt", "undecided"],
    [null, "undecided"],
  ])("the shell's answer %j reads as %s", (answer, expected) => {
    expect(permissionAnswer(answer)).toBe(expected);
  });
});

describe("stop requests among the shell's pending events", () => {
  it.each([
    [[{ type: "native-auth-callback", code: "x" }, { type: "timer-stop-requested" }], true],
    [[{ type: "native-auth-callback" }], false],
    [[null, 3], false],
    [{ type: "timer-stop-requested" }, false],
  ])("%j holds one: %s", (events, expected) => {
    expect(holdsStopRequest(events)).toBe(expected);
  });
});

describe("the Android back button", () => {
  it.each([
    [{ settingsOpen: true, favouritesOpen: true, entryFormOpen: true }, "close-settings"],
    [{ settingsOpen: false, favouritesOpen: true, entryFormOpen: true }, "close-favourites"],
    [{ settingsOpen: false, favouritesOpen: false, entryFormOpen: true }, "close-manual"],
    [{ settingsOpen: false, favouritesOpen: false, entryFormOpen: false }, "home"],
  ])("with %j open: %s", (panels, action) => {
    expect(compactAndroidBackAction(panels)).toBe(action);
  });
});
