#pragma once
// The entry types every organisation starts with. Each new organisation
// gets them from here, whether it is made by sign-up or by the demo seed,
// so activities can be classified from the first day.
#include <string>

#include "domain/records.h"
#include "storage/work/work_repo.h"

namespace velmora {

struct StarterEntryTypes {
  EntryType billableWork;  // billable, paid, productive ("billable_work")
  EntryType internalWork;  // non-billable, paid, productive ("internal_work")
  EntryType leave;         // non-billable, paid, excluded from productive time ("leave")
};

StarterEntryTypes addStarterEntryTypes(WorkRepo& work, const std::string& orgId);

}  // namespace velmora
