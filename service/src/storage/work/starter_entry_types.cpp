/*
 * Creates the three entry types every new organisation starts with. Each is inserted through the
 * given repository and returned by role, so callers can refer to them directly.
 */
#include "storage/work/starter_entry_types.h"

#include "util/crypto.h"

namespace velmora {

StarterEntryTypes addStarterEntryTypes(WorkRepo& work, const std::string& orgId) {
  // Each type gets a fresh UUID and std::nullopt in its last field. The repository insert happens
  // before the copy is returned.
  const auto add = [&](const char* name, bool billable, bool paid, bool productive, const char* key) {
    EntryType t{newUuid(), orgId, name, billable, paid, productive, std::string(key), std::nullopt};
    work.insertEntryType(t);
    return t;
  };
  StarterEntryTypes s;
  s.billableWork = add("Billable work", true, true, true, "billable_work");
  s.internalWork = add("Internal work", false, true, true, "internal_work");
  s.leave = add("Leave", false, true, false, "leave");
  return s;
}

}  // namespace velmora
