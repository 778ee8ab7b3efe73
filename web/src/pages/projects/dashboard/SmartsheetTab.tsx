import type { ReactElement } from "react";
import { Link } from "react-router";
import { KpiCard } from "../../../components/KpiCard";
import { Skeleton } from "../../../components/Skeleton";
import { formatDateTime } from "../../../lib/format/dates";
import type { DashboardView } from "./dashboardContext";
import { TableScroller } from "./TableScroller";

export function SmartsheetTab({ view, loading }: { view: DashboardView; loading: boolean }) {
  const { smartsheet } = view.dashboard;
  const sheetTracking = view.enabled("smartsheet.sheet_tracking");
  const reportTracking = view.enabled("smartsheet.report_tracking");
  const tracked = smartsheet.links.filter((link) => link.kind === "tracked_plan");
  const setupHref = `/settings/smartsheet?${new URLSearchParams({ setup: "tracked-sheet", projectId: view.project.id }).toString()}`;

  let body: ReactElement;
  if (loading) body = <Skeleton rows={4} />;
  else if (tracked.length === 0 && (sheetTracking || reportTracking)) {
    const advice = !view.isManager
      ? "Ask an admin or manager to configure a tracked Smartsheet work source for this project."
      : sheetTracking
        ? "Add a Smartsheet project-plan sheet to track its rows as work items for this project."
        : "Configure a tracked Smartsheet report containing work items for this project.";
    body = (
      <div className="empty-state">
        <p className="empty-state__title">This is not currently tracked</p>
        <p className="empty-state__description">{advice}</p>
        {view.isManager && (
          <div className="empty-state__action">
            <Link className="button button--primary" to={setupHref}>
              Add tracking sheet
            </Link>
          </div>
        )}
      </div>
    );
  } else {
    body = (
      <>
        <div className="dashboard-kpis">
          <KpiCard label="Project register" value={smartsheet.discoveredFromSmartsheet ? "Discovered" : "Not detected"} detail="Shows whether project setup came from Smartsheet inbound sync." />
          <KpiCard label="Tracked work sources" value={String(tracked.length)} detail="Smartsheet sheets or reports containing tracked tasks for this project." />
        </div>
        {smartsheet.links.length > 0 && (
          <TableScroller label="Smartsheet sources table">
            <table className="dashboard-table">
              <thead>
                <tr>
                  <th scope="col">Kind</th>
                  <th scope="col">Sheet</th>
                  <th scope="col">Region</th>
                  <th scope="col">Last sync</th>
                  <th scope="col">Link</th>
                </tr>
              </thead>
              <tbody>
                {smartsheet.links.map((link, index) => (
                  <tr key={`${link.kind}-${link.sheetId ?? index}`}>
                    <td>{link.kind === "project_register" ? "Project register" : "Tracked project plan"}</td>
                    <td>{link.sheetName ?? "—"}</td>
                    <td>{link.region ? link.region.toUpperCase() : "—"}</td>
                    <td>{formatDateTime(link.updatedAt)}</td>
                    <td>
                      {link.url ? (
                        <a href={link.url} target="_blank" rel="noreferrer">
                          Open in Smartsheet
                        </a>
                      ) : (
                        "Link unavailable"
                      )}
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </TableScroller>
        )}
      </>
    );
  }

  return (
    <div className="dashboard-tab">
      <section className="dashboard-card" aria-labelledby="smartsheet-card-title">
        <div className="dashboard-card__header">
          <h2 className="dashboard-card__title" id="smartsheet-card-title">
            Smartsheet
          </h2>
          {view.isManager && (
            <Link className="button button--secondary" to="/settings/smartsheet">
              Manage Smartsheet
            </Link>
          )}
        </div>
        {body}
      </section>
    </div>
  );
}
