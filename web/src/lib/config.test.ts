import { resolveServiceBaseUrl } from "./config";

describe("resolveServiceBaseUrl", () => {
  const web = { protocol: "https:", origin: "https://time.example.com" };
  const host = { protocol: "velmora-app:", origin: "velmora-app://app" };
  it.each([
    ["browser over https uses its own origin", undefined, web, false, "https://time.example.com/api"],
    ["browser ignores the host's setting", "https://api.example.com/api", web, false, "https://time.example.com/api"],
    ["host without a setting", undefined, host, true, "http://127.0.0.1:8787/api"],
    ["host with a setting, trailing slash removed", "https://api.example.com/api/", host, true, "https://api.example.com/api"],
    ["host page served over http resolves a relative setting", "/api", { protocol: "http:", origin: "http://127.0.0.1:9000" }, true, "http://127.0.0.1:9000/api"],
  ])("%s", (_, setting, location, inHost, expected) => {
    expect(resolveServiceBaseUrl(setting, location, inHost)).toBe(expected);
  });
});
