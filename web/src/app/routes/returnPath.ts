/**
 * The path a signed-out visitor returns to after signing in. Anything that
 * could leave the site ("//host", backslashes that browsers read as
 * slashes) or says nothing ("", "/") becomes "/day".
 */
export function sanitiseReturnPath(pathAndQuery: string): string {
  if (
    pathAndQuery === "" ||
    pathAndQuery === "/" ||
    pathAndQuery.includes("\\") ||
    !pathAndQuery.startsWith("/") ||
    pathAndQuery.startsWith("//")
  ) {
    return "/day";
  }
  return pathAndQuery;
}

export function signInPathFor(pathname: string, search: string): string {
  return `/login?from=${encodeURIComponent(sanitiseReturnPath(pathname + search))}`;
}
