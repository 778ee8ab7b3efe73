#pragma once
#include "storage/store.h"
#include "util/dates.h"

namespace velmora {
// Seeds a demo workspace when the database holds no organisation yet; answers
// whether it did. Entries are placed relative to `today` (in UTC days).
bool seedDemoWorkspace(Store& store, Millis now);
}  // namespace velmora
