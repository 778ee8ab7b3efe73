#pragma once
// Failures of the database that callers can act on, apart from faults.
#include <stdexcept>

namespace velmora {

// Another writer holds the database longer than a request may wait.
class StoreBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A write broke a rule the database enforces (unique, check or foreign key)
// that the handler did not check first, e.g. a record changed meanwhile.
class StoreConflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velmora
