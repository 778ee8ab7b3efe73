// What the templates list shows for each template.
import { formatDate } from "../format/dates";
import type { ProjectTemplate } from "./template";

export function accessLabel(template: Pick<ProjectTemplate, "visibility">): string {
  return template.visibility === "shared" ? "Everyone" : "Only me";
}

/**
 * Phase count, distinct activities (one activity allocated to several
 * phases counts once) and the budget kind.
 */
export function setupSummary(template: Pick<ProjectTemplate, "definition">): string {
  const { phases, activities, project } = template.definition;
  const distinct = new Set(activities.map((a) => a.task_id)).size;
  return `${phases.length} phases · ${distinct} activities · ${project.budget_by.replaceAll("_", " ")}`;
}

/** The local date of the last use, or "Never". */
export function lastUsedLabel(template: Pick<ProjectTemplate, "lastUsedAt">): string {
  if (!template.lastUsedAt) return "Never";
  const instant = new Date(template.lastUsedAt);
  return formatDate(instant, "Never");
}
