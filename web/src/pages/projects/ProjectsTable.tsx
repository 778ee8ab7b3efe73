import { Link } from "react-router";
import { BILL_BY_LABELS, TYPE_LABELS } from "../../lib/projects/labels";
import { isArchived, type Project } from "../../lib/projects/project";
import type { ListedProject, SortColumn, SortOrder } from "../../lib/projects/projectListing";

interface Props {
  items: readonly ListedProject[];
  sort: SortOrder;
  onSort: (column: SortColumn) => void;
  showClients: boolean;
  canManage: boolean;
  onArchive: (project: Project) => void;
  onUnarchive: (project: Project) => void;
}

const COLUMN_LABELS: Record<SortColumn, string> = {
  name: "Project",
  client: "Client",
  type: "Type",
  billBy: "Bill by",
  status: "Status",
};

function SortableHeader({ column, sort, onSort }: { column: SortColumn; sort: SortOrder; onSort: (column: SortColumn) => void }) {
  const sorted = sort.column === column;
  return (
    <th scope="col" aria-sort={sorted ? sort.direction : "none"}>
      <button type="button" className="projects-table__sort" onClick={() => onSort(column)}>
        {COLUMN_LABELS[column]}
        <span aria-hidden="true" className="projects-table__arrow">
          {sorted ? (sort.direction === "ascending" ? "↑" : "↓") : ""}
        </span>
      </button>
    </th>
  );
}

export function ProjectsTable({ items, sort, onSort, showClients, canManage, onArchive, onUnarchive }: Props) {
  const columns: SortColumn[] = showClients ? ["name", "client", "type", "billBy", "status"] : ["name", "type", "billBy", "status"];
  return (
    <div className="projects-page__scroller">
      <table className="projects-table">
        <thead>
          <tr>
            {columns.map((column) => (
              <SortableHeader key={column} column={column} sort={sort} onSort={onSort} />
            ))}
            {canManage && (
              <th scope="col">
                <span className="visually-hidden">Actions</span>
              </th>
            )}
          </tr>
        </thead>
        <tbody>
          {items.map(({ project, clientName }) => {
            const archived = isArchived(project);
            return (
              <tr key={project.id}>
                <td>
                  <Link to={`/projects/${encodeURIComponent(project.id)}`} className="projects-table__name">
                    {project.name}
                  </Link>
                  {project.code && <span className="projects-table__code">{project.code}</span>}
                </td>
                {showClients && <td>{clientName ?? "—"}</td>}
                <td>{TYPE_LABELS[project.type]}</td>
                <td>{BILL_BY_LABELS[project.billBy]}</td>
                <td>
                  <span className={`status-badge ${archived ? "status-badge--archived" : "status-badge--active"}`}>{archived ? "Archived" : "Active"}</span>
                </td>
                {canManage && (
                  <td className="projects-table__actions">
                    <button
                      type="button"
                      className="button button--secondary"
                      aria-label={`${archived ? "Unarchive" : "Archive"} ${project.name}`}
                      onClick={() => (archived ? onUnarchive(project) : onArchive(project))}
                    >
                      {archived ? "Unarchive" : "Archive"}
                    </button>
                  </td>
                )}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
