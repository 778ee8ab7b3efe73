import { KpiCard } from "../../components/KpiCard";
import { MoneyValue } from "../../components/MoneyValue";
import type { ClientDashboard } from "../../lib/clients/schemas";
import { isActiveProject } from "../../lib/clients/workspace";
import { SectionCard } from "./SectionCard";

/** The client at a glance: the figures the aggregate's summary carries. */
export function OverviewSection({ dashboard }: { dashboard: ClientDashboard }) {
  const activeProjects = dashboard.summary?.activeProjectCount ?? dashboard.projects.filter(isActiveProject).length;
  const unpaidCount = dashboard.summary?.sentUnpaidInvoiceCount ?? 0;
  return (
    <SectionCard id="overview" title="Overview">
      <div className="client-kpis">
        <KpiCard label="Active projects" value={activeProjects} />
        <KpiCard label="Contacts" value={dashboard.contacts.length} />
        {dashboard.capabilities.canViewFinancials && (
          <KpiCard
            label="Sent, unpaid invoices"
            value={unpaidCount === 1 ? "1 invoice" : `${unpaidCount} invoices`}
            detail={
              dashboard.summaryByCurrency.length > 0 && (
                <span className="client-kpis__amounts">
                  {dashboard.summaryByCurrency.map((row) => (
                    <MoneyValue key={row.currency} minor={row.sentUnpaidMinor} currency={row.currency} />
                  ))}
                </span>
              )
            }
          />
        )}
      </div>
    </SectionCard>
  );
}
