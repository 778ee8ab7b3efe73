#pragma once
// Making a new project, shared by the blank start (POST /projects/manual)
// and a start from a template, so both follow the same project rules.
#include "api/context.h"
#include "domain/manual_project.h"

namespace velmora::api {

// The `project` object of a create body (strict keys): a new id in the
// caller's organisation, its fields checked and normalised.
Project readNewProject(const Ctx& ctx, const Body& projectBody);

// `idempotency_key` in the body, else the Idempotency-Key header.
OptString idempotencyKeyOf(const Ctx& ctx, const Body& body);

// Inside the caller's transaction: checks the draft against the stored
// organisation, client and phase catalogue, then writes the project, its
// client made by name, its phases in order and their commercial scopes.
// Answers the project as stored. Throws the first refusal, before or
// after writing (the transaction then leaves nothing).
Project createProject(Tx& tx, const Ctx& ctx, Project project, const ManualProjectDraft& draft);

}  // namespace velmora::api
