import { Suspense, type ComponentType, type LazyExoticComponent } from "react";

export const PAGE_LOADING = "Loading…";

/** Shows "Loading…" in the route area while the page's own chunk arrives. */
export function LazyPage<P extends object>({ page: Page, ...props }: { page: LazyExoticComponent<ComponentType<P>> } & P) {
  return (
    <Suspense
      fallback={
        <div className="route-loading" role="status">
          {PAGE_LOADING}
        </div>
      }
    >
      <Page {...(props as P)} />
    </Suspense>
  );
}
