import { createFeatureChangeQueue, featureStatusWord, groupFeatures, requiresText } from "./featureSwitching";
import { featureSettings } from "../../test/features";

describe("feature switching rules", () => {
  it("groups by category in first-seen order and skips definitions without a state", () => {
    const settings = featureSettings();
    delete settings.states.approvals;
    const groups = groupFeatures(settings);
    expect(groups.map((g) => g.category)).toEqual(["Commercial", "Time", "Integrations", "Smartsheet", "Finance", "Organisation", "Projects", "Insights"]);
    expect(groups.find((g) => g.category === "Time")!.rows.map((r) => r.key)).toEqual(["companion_pet", "hours_targets"]);
  });

  it("with clients off, invoices stay switched on but wait for their dependency, named by label", () => {
    const settings = featureSettings(["clients"]);
    const invoices = settings.states.invoices!;
    expect(featureStatusWord(invoices)).toBe("Waiting for dependency");
    expect(requiresText(invoices, settings)).toBe("Requires Client management");
    expect(featureStatusWord(settings.states.clients!)).toBe("Off");
    expect(featureStatusWord(settings.states.approvals!)).toBe("On");
    expect(requiresText({ ...invoices, blockedBy: ["mystery"] }, settings)).toBe("Requires mystery");
  });

  it.each([
    [true, [], "On"],
    [true, ["clients"], "Waiting for dependency"],
    [false, [], "Off"],
  ] as const)("a change to %s in flight with blockers %j reads %s", (requested, blockedBy, word) => {
    expect(featureStatusWord({ enabled: false, visible: true, orgEnabled: !requested, blockedBy: [...blockedBy] }, requested)).toBe(word);
  });

  it("sends quick changes one after another in click order, each with one key, and goes on after a failure", async () => {
    const sent: Record<string, boolean>[] = [];
    let inFlight = 0;
    const send = vi.fn(async (features: Record<string, boolean>) => {
      inFlight += 1;
      expect(inFlight).toBe(1);
      sent.push(features);
      await new Promise((r) => setTimeout(r, 5));
      inFlight -= 1;
      if (features.expenses === false) throw new Error("Failed to update feature");
      return featureSettings();
    });
    const outcomes: string[] = [];
    const queue = createFeatureChangeQueue((o) => outcomes.push(`${o.key}:${o.error ? "failed" : "ok"}`), send);
    queue.enqueue("expenses", false);
    queue.enqueue("reporting", false);
    await queue.enqueue("clients", true);
    expect(sent).toEqual([{ expenses: false }, { reporting: false }, { clients: true }]);
    expect(outcomes).toEqual(["expenses:failed", "reporting:ok", "clients:ok"]);
  });
});
