import type { Page } from "@playwright/test";
import { expectNoSeriousViolations } from "./axe";
import { expect, test } from "./fixtures";

// The security policy the desktop host serves its pages under, minus the
// Service origin (the browser application talks to its own origin).
const HOST_POLICY = "default-src 'self'; connect-src 'self' https:; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'";

async function signInHeading(page: Page) {
  await expect(page.getByRole("heading", { name: "Welcome back" })).toBeVisible();
}

test.describe("signed out", () => {
  test("a guarded page leads to sign-in with the return path, and the title follows", async ({ page }) => {
    await page.goto("/week?view=team");
    await signInHeading(page);
    await expect(page).toHaveURL(/\/login\?from=%2Fweek%3Fview%3Dteam$/);
    await expect(page).toHaveTitle("Sign in · Velmora Time");
    await expect(page.getByRole("link", { name: "Sign in with Smartsheet" })).toHaveAttribute(
      "href",
      "/api/auth/smartsheet/start?region=us",
    );
  });

  test("the root path and unsafe return paths lead to sign-in for /day", async ({ page }) => {
    await page.goto("/");
    await signInHeading(page);
    await expect(page).toHaveURL(/\/login\?from=%2Fday$/);

    await page.goto("/members?tab=rates");
    await signInHeading(page);
    await expect(page).toHaveURL(/\/login\?from=%2Fpeople%3Ftab%3Drates$/);
  });

  test("with a Service that never answers the renewal, the client still renders and shows sign-in", async ({ page }) => {
    let renewalAsked = false;
    // Hold the renewal forever: the start-up must stop waiting on its own.
    await page.route("**/api/auth/refresh", () => {
      renewalAsked = true;
    });
    await page.goto("/week");
    await expect(page.getByRole("status")).toHaveText("Loading…");
    await signInHeading(page);
    expect(renewalAsked).toBe(true);
    await expect(page).toHaveURL(/\/login\?from=%2Fweek$/);
  });

  test("the sign-in page has no serious accessibility faults", async ({ page }) => {
    await page.goto("/login");
    await signInHeading(page);
    await expectNoSeriousViolations(page, "the sign-in page");
  });
});

test.describe("theme", () => {
  // Records the theme at the moment the first stylesheet is attached, to
  // prove it was applied before anything could be painted with styles.
  async function recordThemeAtFirstStylesheet(page: Page) {
    await page.addInitScript(() => {
      const record = window as unknown as { __themeAtStylesheet?: string | null };
      new MutationObserver((_, observer) => {
        if (document.querySelector('link[rel="stylesheet"]')) {
          record.__themeAtStylesheet = document.documentElement.getAttribute("data-theme");
          observer.disconnect();
        }
      }).observe(document, { childList: true, subtree: true });
    });
  }

  const cases = [
    { name: "nothing stored follows a dark system", stored: null, scheme: "dark", expected: "dark" },
    { name: "nothing stored follows a light system", stored: null, scheme: "light", expected: "light" },
    { name: "a stored light theme wins over a dark system", stored: "light", scheme: "dark", expected: "light" },
    { name: "an unknown stored value is ignored", stored: "sepia", scheme: "dark", expected: "dark" },
  ] as const;

  for (const c of cases) {
    test(c.name, async ({ page }) => {
      await page.emulateMedia({ colorScheme: c.scheme });
      await recordThemeAtFirstStylesheet(page);
      if (c.stored) {
        await page.addInitScript((value) => window.localStorage.setItem("ov_theme", value), c.stored);
      }
      await page.goto("/login");
      await signInHeading(page);
      await expect(page.locator("html")).toHaveAttribute("data-theme", c.expected);
      expect(await page.evaluate(() => (window as unknown as { __themeAtStylesheet?: string }).__themeAtStylesheet)).toBe(c.expected);
      const canvas = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      expect(canvas).toBe(c.expected === "dark" ? "rgb(26, 23, 19)" : "rgb(246, 246, 245)");
    });
  }
});

test.describe("shell", () => {
  test("runs under the desktop host's security policy without a violation", async ({ page }) => {
    const violations: string[] = [];
    page.on("console", (message) => {
      if (/Content Security Policy|Refused to/i.test(message.text())) violations.push(message.text());
    });
    await page.route(/\/(login)?(\?.*)?$/, async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, headers: { ...response.headers(), "content-security-policy": HOST_POLICY } });
    });
    await page.goto("/login");
    await signInHeading(page);
    expect(violations).toEqual([]);
  });

  test("the service worker retires itself without reloading the page in a loop", async ({ page }) => {
    let loads = 0;
    page.on("load", () => (loads += 1));
    await page.goto("/login");
    await signInHeading(page);
    await expect
      .poll(() => page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length), { timeout: 15_000 })
      .toBe(0);
    await expect(page.getByRole("heading", { name: "Welcome back" })).toBeVisible();
    expect(loads).toBe(1);
  });

  test("serves the manifest, its icons and the bundled fonts from the site itself", async ({ page, request }) => {
    const requested: string[] = [];
    page.on("request", (r) => requested.push(r.url()));
    await page.goto("/login");
    await signInHeading(page);
    const manifest = await (await request.get("/manifest.webmanifest")).json();
    expect(manifest).toMatchObject({ name: "Velmora Time", short_name: "Velmora Time", display: "standalone", start_url: "/", scope: "/", background_color: "#F6F6F5", theme_color: "#F6F6F5" });
    for (const icon of manifest.icons as { src: string; sizes: string }[]) {
      const reply = await request.get(icon.src);
      expect(reply.headers()["content-type"]).toContain("image/png");
    }
    expect(await page.evaluate(async () => {
      await document.fonts.ready;
      return document.fonts.check('400 16px "Outfit"') && document.fonts.check('600 28px "Fredoka"');
    })).toBe(true);
    const origin = new URL(page.url()).origin;
    expect(requested.filter((url) => !url.startsWith(origin) && !url.startsWith("data:"))).toEqual([]);
    expect(requested.some((url) => /\/assets\/outfit-latin-400-normal-.*\.woff2$/.test(url))).toBe(true);
  });
});
