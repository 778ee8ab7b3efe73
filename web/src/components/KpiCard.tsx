import type { ReactNode } from "react";

export type KpiTone = "default" | "success" | "warning" | "danger";

interface Props {
  label: ReactNode;
  value: ReactNode;
  detail?: ReactNode;
  tone?: KpiTone;
}

export function KpiCard({ label, value, detail, tone = "default" }: Props) {
  const className = tone === "default" ? "project-kpi" : `project-kpi project-kpi--${tone}`;
  return (
    <div className={className}>
      <span className="project-kpi__label">{label}</span>
      <span className="project-kpi__value">{value}</span>
      {detail && <span className="project-kpi__detail">{detail}</span>}
    </div>
  );
}
