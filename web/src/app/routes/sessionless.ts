// Paths a person without an account opens (a customer's decision link).
// Start-up does not try to restore a session for them: the page never uses
// one, and the customer should not wait on a renewal that cannot succeed.
const SESSIONLESS_PATHS = [/^\/customer-authorisations\/[^/]+\/?$/];

export function isSessionlessPath(pathname: string): boolean {
  return SESSIONLESS_PATHS.some((pattern) => pattern.test(pathname));
}
