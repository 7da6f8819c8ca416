/*
 * Builds and serves a registry of named number lists read from params files. A reload empties the
 * map, then passes each file through line splitting, the naming rule and a number check before its
 * definitions are added. A running counter supplies the order given to each new definition. The
 * map owns the definitions, so pointers handed out by the list and find methods end with the next
 * reload.
 */
#include "Effect/Movement/MovementParamsManager.h"

#include <algorithm>

#include "Dialog/MessageBox.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

std::wstring MovementParamsManager::presetPath(const std::wstring& name)
{
  return System::FileName::toExpandedPath(L"%Default%/" + name + L".params");
}

void MovementParamsManager::reloadMovementParams()
{
  // The old definitions must go first, or their names would make the same entries count as
  // duplicates. Reading the installation file before the user files lets its entry win when names
  // clash.
  defines_.clear();
  registerMovementParams(L"%AppInstall%/preset.params", true);
  for (const System::FileEntry& entry : System::FileName::getFileList(L"%Default%/*.params", L"%Default%"))
    registerMovementParams(entry.path, false);
}

std::vector<std::pair<std::string, std::string>> MovementParamsManager::readEntries(const std::string& text)
{
  std::string_view bytes(text);
  // A UTF-8 byte order mark would otherwise become part of the first key, or hide a ";" that
  // starts the first line.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
    bytes.remove_prefix(3);
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::string line : System::splitString(bytes, '\n')) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.pop_back();
    if (line.empty() || line[0] == ';')
      continue;
    auto fields = System::splitString(line, '=');
    if (fields.size() != 2)
      continue;
    entries.emplace_back(std::move(fields[0]), std::move(fields[1]));
  }
  return entries;
}

void MovementParamsManager::registerMovementParams(const std::wstring& path, bool installation)
{
  const std::wstring expanded = System::FileName::toExpandedPath(path);
  try {
    std::string bytes;
    // A file that cannot be read is passed over without a message; the error boxes below are for
    // files that were read.
    if (!System::File::readBytes(expanded, bytes))
      return;
    const auto entries = readEntries(bytes);
    const std::wstring stem = System::FileName::getBaseName(expanded);
    for (const auto& [key, value] : entries) {
      std::wstring name = stem;
      // For a file "my.params" holding keys a and b, a user file gives "a@my" and "b@my" and the
      // installation file gives "a" and "b". With a single entry the name is "my" in both cases.
      if (entries.size() >= 2) {
        name = System::utf8ToWide(key);
        if (!installation)
          name += L"@" + stem;
      }
      // Entries of this file registered in earlier rounds stay when a later value throws, and the
      // broken entry takes no number from the counter.
      MovementParamsDefine::parseValues(value); // a broken value ends the file before anything is made
      const int order = counter_++;
      // A duplicate is never made: its settings section is the first one's, which it would
      // overwrite when it goes.
      if (defines_.count(name)) {
        Dialog::showError(L"Failed to register movement params. [%ls]\n\n%ls", name.c_str(),
                          L"Duplicate params with the same key exist.");
        continue;
      }
      defines_.emplace(name, std::make_unique<MovementParamsDefine>(name, value, order));
      System::Log::infoWide("Effect::MovementParamsManager::registerMovementParams", L"register movement params [%ls]",
                            name.c_str());
    }
  } catch (const std::exception& e) {
    Dialog::showError(L"Failed to register movement params. [%ls]\n\n%ls", expanded.c_str(),
                      System::utf8ToWide(e.what()).c_str());
  }
}

// The map has no order of its own, so the sort alone decides the sequence.
std::vector<MovementParamsDefine*> MovementParamsManager::getSortedList() const
{
  std::vector<MovementParamsDefine*> list;
  for (const auto& [name, define] : defines_)
    list.push_back(define.get());
  Menu::MenuDefineBase::sortByOrder(list);
  return list;
}

std::vector<std::wstring> MovementParamsManager::getLabelList() const
{
  std::vector<std::wstring> labels;
  // Searching the labels collected so far keeps the first occurrence: A, B, A gives A, B.
  for (const MovementParamsDefine* define : getSortedList())
    if (!define->label.empty() && std::find(labels.begin(), labels.end(), define->label) == labels.end())
      labels.push_back(define->label);
  return labels;
}

// Gives null for an unknown name; the map keeps ownership of the result.
MovementParamsDefine* MovementParamsManager::find(const std::wstring& name) const
{
  const auto it = defines_.find(name);
  return it == defines_.end() ? nullptr : it->second.get();
}

} // namespace Effect
