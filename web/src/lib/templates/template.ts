// The project template record as the Service answers it. Its definition is
// stored and sent back in the request spelling (snake_case), so the same
// shape serves the list, the builder's create and a start from a template.
import * as z from "zod/mini";
import { BILL_BY, BUDGET_BY, PROJECT_TYPES } from "../projects/project";

export const TEMPLATE_VISIBILITIES = ["personal", "shared"] as const;
export type TemplateVisibility = (typeof TEMPLATE_VISIBILITIES)[number];

const nullableInt = z.nullable(z.number().check(z.int()));

export const templateProjectSchema = z.looseObject({
  type: z.enum(PROJECT_TYPES),
  bill_by: z.enum(BILL_BY),
  hourly_rate_minor: nullableInt,
  fee_minor: nullableInt,
  budget_by: z.enum(BUDGET_BY),
  budget_amount: nullableInt,
  budget_is_monthly: z.boolean(),
  over_budget_pct: z.nullable(z.number()),
  notes: z._default(z.nullable(z.string()), null),
});
export type TemplateProject = z.infer<typeof templateProjectSchema>;

export const templatePhaseSchema = z.looseObject({
  phase_id: z.string(),
  name: z.string(),
  sort_order: z.number().check(z.int()),
});
export type TemplatePhase = z.infer<typeof templatePhaseSchema>;

export const templateActivitySchema = z.looseObject({
  task_id: z.string(),
  name: z.string(),
  phase_id: z.nullable(z.string()),
  billable: z.boolean(),
  hourly_rate_minor: nullableInt,
  budget_amount: nullableInt,
});
export type TemplateActivity = z.infer<typeof templateActivitySchema>;

export const templateDefinitionSchema = z.looseObject({
  schema_version: z.literal(1),
  project: templateProjectSchema,
  phases: z.array(templatePhaseSchema),
  activities: z.array(templateActivitySchema),
  require_project_manager: z.boolean(),
});
export type TemplateDefinition = z.infer<typeof templateDefinitionSchema>;

export const projectTemplateSchema = z.looseObject({
  id: z.string(),
  name: z.string(),
  description: z.nullable(z.string()),
  visibility: z.enum(TEMPLATE_VISIBILITIES),
  lastUsedAt: z.nullable(z.string()),
  currentVersion: z.number().check(z.int()),
  definition: templateDefinitionSchema,
});
export type ProjectTemplate = z.infer<typeof projectTemplateSchema>;
