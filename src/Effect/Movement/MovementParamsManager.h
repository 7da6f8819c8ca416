#pragma once
// The movement parameters offered to number items: "%AppInstall%/preset.params" (the
// installation's) and every "%Default%/*.params" (the user's, one per saved preset). Part of the
// effect registry; used on the UI thread.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Effect/Movement/MovementParamsDefine.h"

namespace Effect {

class MovementParamsManager {
public:
  MovementParamsManager() = default;
  MovementParamsManager(const MovementParamsManager&) = delete;
  MovementParamsManager& operator=(const MovementParamsManager&) = delete;

  // Empties the list (the registration count goes on), then the installation file and the user
  // files in name order.
  void reloadMovementParams();
  // Every entry of one file. A file of one entry is named by the file (its key is ignored); of
  // several, by each key, followed by "@" and the file's name for a user file. A name already
  // registered is reported and skipped; a value that is not a number ends the file, reported.
  void registerMovementParams(const std::wstring& path, bool installation);
  // Ascending "order".
  std::vector<MovementParamsDefine*> getSortedList() const;
  // The distinct non-empty labels, in the order of the definitions.
  std::vector<std::wstring> getLabelList() const;
  MovementParamsDefine* find(const std::wstring& name) const;
  // The lines "key=value" of a params file: empty lines, ";" comments and lines that do not
  // split at "=" into two fields are skipped.
  static std::vector<std::pair<std::string, std::string>> readEntries(const std::string& bytes);
  // "%Default%/<name>.params", expanded.
  static std::wstring presetPath(const std::wstring& name);

private:
  std::unordered_map<std::wstring, std::unique_ptr<MovementParamsDefine>> defines_;
  int counter_ = 0; // never reset: every registration attempt takes the next number
};

} // namespace Effect
