import { Navigate, useLocation, useParams } from "react-router";

/** Redirects to another path, keeping the query. */
export function RedirectKeepingQuery({ to }: { to: string }) {
  const { search } = useLocation();
  return <Navigate to={to + search} replace />;
}

/** "/projects/:id/edit" lands on the project's dashboard. */
export function ProjectEditRedirect() {
  const { id = "" } = useParams();
  return <Navigate to={`/projects/${encodeURIComponent(id)}`} replace />;
}
