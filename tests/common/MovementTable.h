#pragma once

namespace TestSupport {

// Installs the nine built-in movements for lookups by name (for tests that run without the
// registry); uninstalls them again when destroyed.
class MovementTable {
public:
  MovementTable();
  ~MovementTable();
};

} // namespace TestSupport
