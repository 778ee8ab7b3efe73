// Serving and rendering the projects pages for component tests.
import { render } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { MemoryRouter } from "react-router";
import { OrgFeatureProvider } from "../../lib/org/OrgFeatureProvider";
import { resetOrgSettingsCache } from "../../lib/org/orgSettingsCache";
import { testProject } from "../../lib/projects/testProject";
import { featureSettings, orgSettings } from "../../test/features";
import { API, server } from "../../test/msw";
import ProjectsPage from "./ProjectsPage";

export const CLIENTS = [
  { id: "c-acme", name: "Acme", currency: "nzd", isActive: true },
  { id: "c-globex", name: "Globex", currency: "AUD", isActive: true },
  { id: "c-old", name: "Old Co", currency: "AUD", isActive: false },
];

export const PROJECTS = [
  testProject({ id: "p1", name: "Website redesign", clientId: "c-acme", code: "WEB-01" }),
  testProject({ id: "p2", name: "Alpha 10", clientId: "c-globex", type: "fixed", billBy: "none" }),
  testProject({ id: "p3", name: "Alpha 2", clientId: null, type: "non_billable", billBy: "none" }),
];

export const ARCHIVED = [testProject({ id: "p9", name: "Legacy site", clientId: "c-old", archivedAt: "2026-01-05T00:00:00Z" })];

export interface Served {
  projectQueries: string[];
  writes: { method: string; path: string; body: unknown; headers: Record<string, string> }[];
}

export const MEMBERS = [
  { id: "u-ada", userId: "u-ada", name: "Ada Lane", status: "active" },
  { id: "u-bo", userId: "u-bo", name: "Bo Chen", status: "active" },
];

export function serveProjects({
  off = [] as string[],
  projects = PROJECTS,
  catalog = [{ id: "k-design", name: "design " }, { id: "k-build", name: "Build" }],
  templates = [] as unknown[],
} = {}): Served {
  resetOrgSettingsCache();
  const served: Served = { projectQueries: [], writes: [] };
  server.use(
    http.get(`${API}/orgs/me/features`, () => HttpResponse.json(featureSettings(off))),
    http.get(`${API}/orgs/me`, () => HttpResponse.json(orgSettings({ defaultCurrency: "AUD" }))),
    http.get(`${API}/clients`, () => HttpResponse.json(CLIENTS)),
    http.get(`${API}/phases/catalog`, () => HttpResponse.json(catalog)),
    http.get(`${API}/project-templates`, () => HttpResponse.json(templates)),
    http.get(`${API}/members`, () => HttpResponse.json(MEMBERS)),
    http.get(`${API}/projects`, ({ request }) => {
      const status = new URL(request.url).searchParams.get("status");
      served.projectQueries.push(new URL(request.url).search);
      return HttpResponse.json(status === "archived" ? ARCHIVED : status === "all" ? [...projects, ...ARCHIVED] : projects);
    }),
  );
  return served;
}

/** Records each write to the path; `reply` is told which attempt (from 1) it answers. */
export function recordWrites(served: Served, method: "post" | "delete", path: string, reply: (attempt: number) => Response) {
  let attempts = 0;
  server.use(
    http[method](`${API}${path}`, async ({ request }) => {
      const text = await request.text();
      served.writes.push({
        method: request.method,
        path: new URL(request.url).pathname.replace(/^\/api/, ""),
        body: text ? JSON.parse(text) : undefined,
        headers: Object.fromEntries(request.headers.entries()),
      });
      attempts += 1;
      return reply(attempts);
    }),
  );
}

export function renderProjectsPage() {
  return render(
    <MemoryRouter initialEntries={["/projects"]}>
      <OrgFeatureProvider>
        <ProjectsPage />
      </OrgFeatureProvider>
    </MemoryRouter>,
  );
}
