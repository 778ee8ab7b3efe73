import AxeBuilder from "@axe-core/playwright";
import { expect, type Page } from "@playwright/test";

/**
 * Checks the page as it is now with axe: no serious or critical violation.
 * `where` names what is on screen (page, dialog, theme, width) so that a
 * failure in a test that visits many says which one. Soft, so one test
 * reports every faulty screen, not only the first.
 */
export async function expectNoSeriousViolations(page: Page, where: string) {
  const results = await new AxeBuilder({ page }).analyze();
  const serious = results.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
  expect
    .soft(
      serious.map((v) => `${v.id} (${v.help}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`),
      `serious accessibility violations on ${where}`,
    )
    .toEqual([]);
}
