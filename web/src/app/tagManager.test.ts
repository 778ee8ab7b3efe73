import { startTagManager } from "./tagManager";

type DataLayerWindow = Window & { dataLayer?: unknown[] };

afterEach(() => {
  delete (window as DataLayerWindow).dataLayer;
  document.head.querySelectorAll("script").forEach((s) => s.remove());
});

describe("tag manager", () => {
  const production = { productionHost: "localhost", containerId: "GTM-AB12CD" };

  it("loads the container only on the production host outside the desktop host", () => {
    expect(startTagManager(production, false)).toBe(true);
    expect((window as DataLayerWindow).dataLayer).toEqual([{ "gtm.start": expect.any(Number), event: "gtm.js" }]);
    const script = document.head.querySelector("script")!;
    expect(script.async).toBe(true);
    expect(script.src).toBe("https://www.googletagmanager.com/gtm.js?id=GTM-AB12CD");
  });

  it.each([
    ["inside the desktop host", production, true],
    ["on another host", { ...production, productionHost: "time.example.com" }, false],
    ["without settings", { productionHost: undefined, containerId: undefined }, false],
    ["with a container id that is not plain", { ...production, containerId: "x\"><script>" }, false],
  ])("does nothing %s", (_, settings, inHost) => {
    expect(startTagManager(settings, inHost)).toBe(false);
    expect(document.head.querySelector("script")).toBeNull();
    expect((window as DataLayerWindow).dataLayer).toBeUndefined();
  });
});
