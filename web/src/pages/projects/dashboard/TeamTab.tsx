import { Link } from "react-router";
import { FEE_KINDS, personLine } from "../../../lib/projects/budgetLines";
import { hoursText } from "../../../lib/projects/hoursText";
import { useSession } from "../../../lib/session/useSession";
import { BudgetHealth } from "./BudgetHealth";
import { addTimeHref, type DashboardView } from "./dashboardContext";
import { PeopleAllocationCard } from "./PeopleAllocationCard";
import { TableScroller } from "./TableScroller";

const ROLE_LABELS: Record<string, string> = { admin: "Admin", manager: "Manager", member: "Member" };

export function TeamTab({ view }: { view: DashboardView }) {
  const session = useSession();
  const { members, budgetStatus } = view.dashboard;
  const budgetsOn = view.enabled("budgets");
  const budgetBy = budgetStatus.budgetBy;
  const threshold = budgetStatus.overBudgetPct ?? view.project.overBudgetPct;
  return (
    <div className="dashboard-tab">
      {view.isManager && <PeopleAllocationCard view={view} />}
      <section className="dashboard-card" aria-labelledby="active-members-title">
        <h2 className="dashboard-card__title" id="active-members-title">
          Active members
        </h2>
        {budgetsOn && <p className="dashboard-card__caption">Budget health follows each person’s allocation.</p>}
        <TableScroller label="Active members table">
          <table className="dashboard-table">
            <thead>
              <tr>
                <th scope="col">Member</th>
                <th scope="col">Role</th>
                <th scope="col">Project manager</th>
                <th scope="col">Last 7 days</th>
                <th scope="col">Total</th>
                {budgetsOn && <th scope="col">Budget usage</th>}
                <th scope="col">
                  <span className="visually-hidden">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody>
              {members.map((member) => {
                const own = member.userId === session?.user.id;
                return (
                  <tr key={member.userId}>
                    <td>
                      <button type="button" className="link-button" onClick={() => view.showTime({ userId: member.userId })}>
                        {member.name}
                      </button>
                      {member.email && <span className="dashboard-table__sub">{member.email}</span>}
                    </td>
                    <td>{ROLE_LABELS[member.role] ?? member.role}</td>
                    <td>{member.isProjectManager ? "Yes" : "No"}</td>
                    <td>{hoursText(member.last7Seconds)}</td>
                    <td>{hoursText(member.totalSeconds)}</td>
                    {budgetsOn && (
                      <td>
                        <BudgetHealth
                          line={personLine(member, budgetBy, budgetStatus.project, threshold)}
                          feeMode={FEE_KINDS.has(budgetBy)}
                          emptyLabel={budgetBy === "none" ? "No budget configured" : "No person budget"}
                        />
                      </td>
                    )}
                    <td className="dashboard-table__actions">
                      {own ? (
                        <Link className="button button--secondary" to={addTimeHref(view.project.id)}>
                          Add time
                        </Link>
                      ) : (
                        <button type="button" className="button button--ghost" onClick={() => view.showTime({ userId: member.userId })}>
                          View time
                        </button>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </TableScroller>
      </section>
    </div>
  );
}
