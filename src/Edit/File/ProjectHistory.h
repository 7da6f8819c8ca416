#pragma once
// The recent projects, kept in "%AppData%/history.ini": section "project", keys "1", "2", ...
// from the newest.
#include "Edit/File/FileHistory.h"

namespace Edit {

class ProjectHistory : public FileHistory {
public:
  static constexpr const wchar_t* kStore = L"%AppData%/history.ini";

  // Reads the keys "1" to "100"; a missing key is skipped, a failure ends the reading quietly.
  void load() override;
  // Rewrites the file through a temporary file; failures are logged and otherwise ignored.
  void save() override;
};

} // namespace Edit
