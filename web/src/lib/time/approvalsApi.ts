// Weekly timesheet approvals: list, submit a week, approve and reject, and
// the names of the people whose weeks are reviewed.
import * as z from "zod/mini";
import { apiRequest, jsonBody } from "../api/client";

const optionalNullableString = z.optional(z.nullable(z.string()));

export const approvalSchema = z.looseObject({
  id: z.string(),
  userId: z.string(),
  weekStart: z.pipe(z.string(), z.transform((value) => value.slice(0, 10))),
  status: z.enum(["pending", "approved", "rejected"]),
  submittedAt: optionalNullableString,
  reviewedAt: optionalNullableString,
  note: optionalNullableString,
});
export type Approval = z.output<typeof approvalSchema>;

export interface ApprovalQuery {
  status?: "pending" | "approved" | "rejected";
  user_id?: string;
  from?: string;
  to?: string;
}

export async function listApprovals(filter: ApprovalQuery = {}): Promise<Approval[]> {
  const search = new URLSearchParams();
  for (const [key, value] of Object.entries(filter)) if (value) search.set(key, value);
  const text = search.toString();
  return z.array(approvalSchema).parse(await apiRequest(`/approvals${text ? `?${text}` : ""}`));
}

export async function submitWeek(weekStart: string): Promise<Approval> {
  return approvalSchema.parse(await apiRequest(`/approvals/weeks/${encodeURIComponent(weekStart)}/submit`, { method: "POST" }));
}

/** An empty note is sent as null. */
export async function approveWeek(id: string, note: string): Promise<Approval> {
  const trimmed = note.trim();
  const reply = await apiRequest(`/approvals/${encodeURIComponent(id)}/approve`, { method: "POST", body: jsonBody({ note: trimmed === "" ? null : trimmed }) });
  return approvalSchema.parse(reply);
}

/** A rejection always carries a note, empty when none was written. */
export async function rejectWeek(id: string, note: string): Promise<Approval> {
  const reply = await apiRequest(`/approvals/${encodeURIComponent(id)}/reject`, { method: "POST", body: jsonBody({ note: note.trim() }) });
  return approvalSchema.parse(reply);
}

const memberSchema = z.looseObject({ id: z.optional(z.string()), userId: z.optional(z.string()), name: z.optional(z.nullable(z.string())) });

export interface MemberName {
  /** The member's user id, which approvals name. */
  id: string;
  name: string;
}

/** Members by user id and name ("—" when the Service gives none); rows without an id are left out. */
export async function listMemberNames(): Promise<MemberName[]> {
  const reply = z.array(memberSchema).parse(await apiRequest("/members"));
  return reply.flatMap((m) => {
    const id = m.userId ?? m.id;
    return id ? [{ id, name: m.name ?? "—" }] : [];
  });
}
