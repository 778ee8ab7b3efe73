import type { OrgRole } from "../../../lib/types";

export const ROLE_LABELS: Record<OrgRole, string> = { admin: "Admin", manager: "Manager", member: "Member" };
