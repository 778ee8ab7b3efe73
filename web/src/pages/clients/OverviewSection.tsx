import type { ReactNode } from "react";
import { KpiCard } from "../../components/KpiCard";
import {
  authorisationTotals,
  budgetNeedsAttention,
  countLabel,
  invoiceableView,
  openRequestCounts,
  setupExceptionCount,
} from "../../lib/clients/commercial";
import type { ClientDashboard } from "../../lib/clients/schemas";
import { isActiveProject, showsAuthorisations } from "../../lib/clients/workspace";
import { MoneyList } from "./CommercialMoney";
import { SectionCard } from "./SectionCard";
import { SectionLink } from "./SectionNavigation";

/** A card that jumps to the section it sums up; without that section on the page it is a plain card. */
function LinkedCard({ section, children }: { section?: string; children: ReactNode }) {
  if (!section) return <li className="client-kpis__item">{children}</li>;
  return (
    <li className="client-kpis__item">
      <SectionLink section={section} className="client-kpis__link">
        {children}
      </SectionLink>
    </li>
  );
}

/** The client at a glance; the money cards only for those who may see financials. */
export function OverviewSection({ dashboard }: { dashboard: ClientDashboard }) {
  const { capabilities } = dashboard;
  const activeProjects = dashboard.summary?.activeProjectCount ?? dashboard.projects.filter(isActiveProject).length;
  const exceptions = setupExceptionCount(dashboard.commercialScopes);
  return (
    <SectionCard id="overview" title="Overview">
      <ul className="client-kpis" aria-label="Client overview">
        <LinkedCard section="projects">
          <KpiCard
            label="Active projects"
            value={activeProjects}
            detail={exceptions > 0 ? countLabel(exceptions, "commercial setup exception") : "Commercial setup ready"}
            tone={exceptions > 0 ? "warning" : "default"}
          />
        </LinkedCard>
        {capabilities.canViewFinancials && <FinancialCards dashboard={dashboard} />}
      </ul>
    </SectionCard>
  );
}

function FinancialCards({ dashboard }: { dashboard: ClientDashboard }) {
  const budgetAttention = dashboard.internalBudgets.filter(budgetNeedsAttention).length;
  const authorisation = authorisationTotals(dashboard.authorisationPools);
  const invoiceable = invoiceableView(dashboard);
  const unpaidCount = dashboard.summary?.sentUnpaidInvoiceCount ?? 0;
  const unpaid = dashboard.summaryByCurrency
    .filter((row) => row.sentUnpaidMinor !== 0)
    .map((row) => ({ currency: row.currency, amountMinor: row.sentUnpaidMinor }));
  const requests = openRequestCounts(dashboard.authorisationRequests);
  const requestsSection = showsAuthorisations(dashboard) ? "authorisations" : undefined;
  return (
    <>
      <LinkedCard section="commercial">
        <KpiCard
          label="Internal budget attention"
          value={budgetAttention}
          detail="Typed operational targets; never customer limits"
          tone={budgetAttention > 0 ? "warning" : "default"}
        />
      </LinkedCard>
      <LinkedCard section="commercial">
        <KpiCard
          label="Customer authorisation"
          value={<MoneyList sums={authorisation.limits} empty="Not configured" />}
          detail={
            authorisation.used.length === 0
              ? "Eligible T&M scopes only"
              : authorisation.used.map((sum, index) => (
                  <span key={sum.currency}>
                    {index > 0 && " · "}
                    <MoneyList sums={[sum]} /> fees used
                  </span>
                ))
          }
        />
      </LinkedCard>
      <LinkedCard section="billing">
        <KpiCard
          label={invoiceable.label}
          value={countLabel(invoiceable.items.length, "scope")}
          detail={invoiceable.authoritative ? "Eligible under configured invoice plans" : "Not a claim of invoice eligibility"}
        />
      </LinkedCard>
      <LinkedCard section="financials">
        <KpiCard label="Sent, unpaid invoices" value={unpaidCount} detail={<MoneyList sums={unpaid} empty="No sent invoices" />} />
      </LinkedCard>
      <LinkedCard section={requestsSection}>
        <KpiCard label="Open authorisation requests" value={requests.open} detail={`${requests.draft} draft · ${requests.waiting} waiting`} />
      </LinkedCard>
    </>
  );
}
