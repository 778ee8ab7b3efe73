import { useId, useState } from "react";
import { Link } from "react-router";
import type { ClientDashboard, ClientProject } from "../../lib/clients/schemas";
import { formatDate } from "../../lib/format/dates";
import { canRequestForProject } from "../../lib/clients/authorisation";
import { projectDates, projectManagers, setupBadges, splitProjects } from "../../lib/clients/workspace";
import { projectPricingModels } from "../../lib/clients/commercial";
import { ProjectFinancialCells, ProjectFinancialHeaders } from "./ProjectFinancialCells";
import { SectionCard } from "./SectionCard";

const projectPath = (id: string) => `/projects/${encodeURIComponent(id)}`;

interface TableProps {
  caption: string;
  projects: readonly ClientProject[];
  dashboard: ClientDashboard;
  onRequestAuthorisation: (projectId: string) => void;
}

function ProjectTable({ caption, projects, dashboard, onRequestAuthorisation }: TableProps) {
  if (projects.length === 0) return <p className="client-section__empty">No projects in this group.</p>;
  const financials = dashboard.capabilities.canViewFinancials;
  return (
    <div className="client-table__scroller">
      <table className="client-table">
        <caption className="visually-hidden">{caption}</caption>
        <thead>
          <tr>
            <th scope="col">Project</th>
            <th scope="col">Dates / managers</th>
            <th scope="col">Commercial setup</th>
            {financials && <ProjectFinancialHeaders dashboard={dashboard} />}
            <th scope="col">Latest activity</th>
            <th scope="col">
              <span className="visually-hidden">Actions</span>
            </th>
          </tr>
        </thead>
        <tbody>
          {projects.map((project) => {
            const badges = setupBadges(dashboard.commercialScopes, project.id);
            const models = projectPricingModels(dashboard.commercialScopes, project.id);
            const dates = projectDates(project, (date) => formatDate(date));
            return (
              <tr key={project.id}>
                <td>
                  <Link to={projectPath(project.id)} className="client-table__name">
                    {project.name}
                  </Link>
                  <div className="client-table__muted">{project.code?.trim() || "No code"}</div>
                </td>
                <td>
                  {dates && <div>{dates}</div>}
                  <div className="client-table__muted">{projectManagers(project)}</div>
                </td>
                <td>
                  <div className="client-table__badges">
                    {badges.length === 0 ? (
                      <span className="client-badge client-badge--warning">Unconfigured</span>
                    ) : (
                      badges.map((badge) => (
                        <span key={badge} className="client-badge">
                          {badge}
                        </span>
                      ))
                    )}
                  </div>
                  {models.length > 0 && <div className="client-table__muted">{models.join(", ")}</div>}
                </td>
                {financials && <ProjectFinancialCells dashboard={dashboard} project={project} />}
                <td>{formatDate(project.latestActivityAt ? new Date(project.latestActivityAt) : null)}</td>
                <td className="client-table__actions">
                  <Link to={projectPath(project.id)} className="button button--ghost" aria-label={`Open ${project.name}`}>
                    Open
                  </Link>
                  {canRequestForProject(dashboard, project) && (
                    <button
                      type="button"
                      className="button button--ghost"
                      aria-label={`Request authorisation for ${project.name}`}
                      onClick={() => onRequestAuthorisation(project.id)}
                    >
                      Request authorisation
                    </button>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

interface Props {
  dashboard: ClientDashboard;
  /** Opens the authorisation request form for that project. */
  onRequestAuthorisation: (projectId: string) => void;
}

export function ProjectsSection({ dashboard, onRequestAuthorisation }: Props) {
  const [showArchived, setShowArchived] = useState(false);
  const archivedId = useId();
  const { active, archived } = splitProjects(dashboard.projects);
  const newProject = dashboard.capabilities.canManageClient && (
    <Link className="button button--secondary" to={`/projects?clientId=${encodeURIComponent(dashboard.client.id)}`}>
      New project
    </Link>
  );
  return (
    <SectionCard
      id="projects"
      title="Projects"
      note="Delivery, commercial setup, internal budget and customer authorisation remain separate"
      actions={newProject}
    >
      <h3 className="client-section__subtitle">Active {active.length}</h3>
      <ProjectTable caption="Active projects" projects={active} dashboard={dashboard} onRequestAuthorisation={onRequestAuthorisation} />
      <div>
        <button
          type="button"
          className="button button--ghost"
          aria-expanded={showArchived}
          aria-controls={archivedId}
          onClick={() => setShowArchived((shown) => !shown)}
        >
          {showArchived ? `Hide archived projects (${archived.length})` : `Show archived projects (${archived.length})`}
        </button>
      </div>
      <div id={archivedId} hidden={!showArchived}>
        {showArchived && <ProjectTable caption="Archived projects" projects={archived} dashboard={dashboard} onRequestAuthorisation={onRequestAuthorisation} />}
      </div>
    </SectionCard>
  );
}
