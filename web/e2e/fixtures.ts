// The suite's fixtures. Each worker starts its own Service on a fresh
// database, so workers run side by side without seeing each other's data,
// and signs each demo person in once through the development sign-in page;
// the tests of that worker reuse the saved browser state instead of signing
// in again.
import { test as base, expect, type Browser, type BrowserContext, type Page } from "@playwright/test";
import { startService, type RunningService } from "./service";

export { expect };

/** The demo workspace's people, by role. */
export type Person = "member" | "manager" | "admin";

const SESSION_STORAGE_KEYS = ["ov_at", "ov_user", "ov_org"] as const;
const REFRESH_COOKIE = "velmora_refresh";

function emailOf(person: Person): string {
  return `${person}@demo.velmora.test`;
}

type StorageState = Awaited<ReturnType<BrowserContext["storageState"]>>;

/** What a saved state must hold for the client to start signed in without asking the Service. */
function missingSessionParts(state: StorageState, origin: string): string[] {
  const stored = state.origins.find((o) => o.origin === origin)?.localStorage ?? [];
  const missing: string[] = SESSION_STORAGE_KEYS.filter((key) => !stored.some((item) => item.name === key && item.value));
  const cookie = state.cookies.find((c) => c.name === REFRESH_COOKIE);
  if (!cookie?.value) missing.push(`${REFRESH_COOKIE} cookie`);
  else if (!cookie.httpOnly) missing.push(`${REFRESH_COOKIE} cookie is not HttpOnly`);
  return missing;
}

/**
 * Signs a person in the way a browser does: the sign-in page's button, the
 * Service's development sign-in page, and back to the client's Day view.
 */
export async function signInThroughTheDevelopmentPage(page: Page, person: Person) {
  await page.goto("/login");
  await page.getByRole("link", { name: "Sign in with Smartsheet" }).click();
  await page.getByRole("list", { name: "People" }).getByRole("button", { name: emailOf(person) }).click();
  await expect(page).toHaveURL(/\/day$/);
  await expect(page.getByRole("heading", { name: "Today", level: 1 })).toBeVisible();
}

/** The Service still renews the session the saved state's refresh cookie names. */
async function stillRenews(service: RunningService, state: StorageState): Promise<boolean> {
  const cookie = state.cookies.find((c) => c.name === REFRESH_COOKIE);
  if (!cookie) return false;
  const reply = await fetch(`${service.url}/api/auth/refresh`, {
    method: "POST",
    headers: { Cookie: `${REFRESH_COOKIE}=${cookie.value}`, Origin: service.url },
  });
  return reply.ok;
}

// The saved access token ("ov_at") lives 15 minutes on the Service. A
// worker that lives longer signs in again rather than hand every later test
// an expired token that its first request would have to renew.
const RESIGN_IN_AFTER_MS = 10 * 60 * 1000;

class SignedInStates {
  private readonly states = new Map<Person, { state: Promise<StorageState>; signedInAt: number }>();

  constructor(
    private readonly browser: Browser,
    private readonly service: RunningService,
  ) {}

  stateOf(person: Person): Promise<StorageState> {
    const saved = this.states.get(person);
    if (saved && Date.now() - saved.signedInAt < RESIGN_IN_AFTER_MS) return saved.state;
    const state = this.signIn(person);
    // A failed sign-in is not kept: the next test tries again.
    state.catch(() => this.states.delete(person));
    this.states.set(person, { state, signedInAt: Date.now() });
    return state;
  }

  /**
   * Fails when a test ended a shared session (signed out, revoked it): every
   * later test of the worker would otherwise fail far from the cause. The
   * person is signed in afresh for those tests either way.
   */
  async checkStillSignedIn(person: Person, testTitle: string) {
    const saved = this.states.get(person);
    if (!saved) return;
    if (await stillRenews(this.service, await saved.state)) return;
    this.states.delete(person);
    throw new Error(
      `"${testTitle}" ended the shared session of ${person}; a test that signs out or revokes a session signs in on its own (signInThroughTheDevelopmentPage)`,
    );
  }

  private async signIn(person: Person): Promise<StorageState> {
    // Inside a test, a new context takes that test's options unless told
    // otherwise: start from an empty state, not another person's.
    const context = await this.browser.newContext({ baseURL: this.service.url, storageState: { cookies: [], origins: [] } });
    try {
      const page = await context.newPage();
      await signInThroughTheDevelopmentPage(page, person);
      const state = await context.storageState();
      const missing = missingSessionParts(state, this.service.url);
      if (missing.length) throw new Error(`the saved state of ${person} lacks ${missing.join(", ")}`);
      return state;
    } finally {
      await context.close();
    }
  }
}

interface WorkerFixtures {
  /**
   * Workers with different values never share a Service: a file whose tests
   * change data others rely on (an approved week locks it for everyone)
   * names its own group with `test.use({ serviceGroup: "..." })`.
   */
  serviceGroup: string;
  service: RunningService;
  signedInStates: SignedInStates;
}

interface TestFixtures {
  /** Who the test's `page` is signed in as; null for a signed-out browser. */
  person: Person | null;
  /** Opens another page signed in as someone else, in its own browser context. */
  pageAs: (person: Person) => Promise<Page>;
}

// The fixture callbacks name Playwright's `use` "provide": the lint rule for
// React hooks would take `use` for one.
export const test = base.extend<TestFixtures, WorkerFixtures>({
  serviceGroup: ["shared", { scope: "worker", option: true }],
  service: [
    // Named as a dependency so that the group visibly decides the Service.
    async ({ serviceGroup: _group }, provide) => {
      const service = await startService();
      try {
        await provide(service);
      } finally {
        await service.stop();
      }
    },
    { scope: "worker", timeout: 60_000 },
  ],
  signedInStates: [
    async ({ browser, service }, provide) => {
      await provide(new SignedInStates(browser, service));
    },
    { scope: "worker" },
  ],

  baseURL: async ({ service }, provide) => {
    await provide(service.url);
  },
  person: [null, { option: true }],
  storageState: async ({ person, signedInStates }, provide, testInfo) => {
    if (!person) {
      await provide(undefined);
      return;
    }
    await provide(await signedInStates.stateOf(person));
    await signedInStates.checkStillSignedIn(person, testInfo.title);
  },
  pageAs: async ({ browser, baseURL, viewport, signedInStates }, provide, testInfo) => {
    const opened: { person: Person; context: BrowserContext }[] = [];
    await provide(async (person) => {
      const context = await browser.newContext({ baseURL, viewport, storageState: await signedInStates.stateOf(person) });
      opened.push({ person, context });
      return context.newPage();
    });
    for (const { context } of opened) await context.close();
    for (const { person } of opened) await signedInStates.checkStillSignedIn(person, testInfo.title);
  },
});
