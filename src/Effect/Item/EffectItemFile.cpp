/*
 * Holds items that name a file, either by a path alone or by a choice between a list option and a
 * path. Paths arriving as text or through a setter are expanded before they are stored, while
 * copies take the stored path as it is. In the combo items choice tells which of the two counts: 0
 * or more means the option, -1 the path. Reading an option clears the path, and setting a path
 * resets choice to -1.
 */
#include "Effect/Item/EffectItemFile.h"

#include <utility>

#include "Resource/FigureResource.h"
#include "System/FileName.h"
#include "System/Text.h"

namespace Effect {

std::wstring makeFileFilter(const std::wstring& description)
{
  std::wstring patterns = L"*";
  const auto open = description.find(L'(');
  const auto close = description.rfind(L')');
  // "ObjFile (*.obj)" gives "*.obj", taken between the first opening and the last closing
  // parenthesis. Without such a pair the pattern stays "*"; close > open keeps the length from
  // underflowing on ")(".
  if (open != std::wstring::npos && close != std::wstring::npos && close > open)
    patterns = description.substr(open + 1, close - open - 1);
  std::wstring filter = description;
  // The zeros are part of the string and counted in its length. Code that stops at the first zero
  // would see the description only.
  filter += L'\0';
  filter += patterns;
  filter += L'\0';
  filter += L'\0';
  return filter;
}

EffectItemFile::EffectItemFile(ItemList* list, std::wstring name, const std::wstring& defaultPath, std::wstring filter)
    : EffectItem(list, EffectItemKind::File, std::move(name)), filter(std::move(filter)),
      path(System::FileName::toExpandedPath(defaultPath))
{}

void EffectItemFile::copyValue(const EffectItem& other)
{
  path = sameItem<EffectItemFile>(other).path;
  replaced_.clear();
}

bool EffectItemFile::equals(const EffectItem& other) const { return path == sameItem<EffectItemFile>(other).path; }

std::unique_ptr<EffectItem> EffectItemFile::clone() const
{
  auto item = std::make_unique<EffectItemFile>(nullptr, name, L"", filter);
  item->copyBase(*this);
  // Assigned directly, because the path was already expanded when it was stored. The clone starts
  // with no replaced path.
  item->path = path;
  return item;
}

std::string EffectItemFile::toString() const { return System::wideToUtf8(path); }

void EffectItemFile::fromString(const std::string& text)
{
  path = System::FileName::toExpandedPath(System::utf8ToWide(text));
  replaced_.clear();
}

const std::wstring* EffectItemFile::getFilePath() const { return &path; }

void EffectItemFile::setFilePath(const std::wstring& newPath)
{
  path = System::FileName::toExpandedPath(newPath);
  replaced_.clear();
}

void EffectItemFile::choosePath(const std::wstring& chosen)
{
  // Must be saved before path is overwritten. takeReplacedPath hands it out once and then returns
  // empty; copying, loading or setting a path clears it, so an outdated path is not handed back.
  replaced_ = path;
  path = System::FileName::toExpandedPath(chosen);
}

std::wstring EffectItemFile::takeReplacedPath() { return std::exchange(replaced_, std::wstring()); }

// Only the address of the options is kept, so the list must outlive the item and its clones.
EffectItemComboFile::EffectItemComboFile(ItemList* list, EffectItemKind kind, std::wstring name,
                                         const EffectItemSelect::SharedList& options, std::wstring filter,
                                         int32_t choice)
    : EffectItem(list, kind, std::move(name)), options(&options), filter(std::move(filter)), choice(choice)
{}

void EffectItemComboFile::copyValue(const EffectItem& other)
{
  const auto& o = sameItem<EffectItemComboFile>(other);
  choice = o.choice;
  path = o.path;
}

bool EffectItemComboFile::equals(const EffectItem& other) const
{
  const auto& o = sameItem<EffectItemComboFile>(other);
  return choice == o.choice && path == o.path;
}

std::unique_ptr<EffectItem> EffectItemComboFile::clone() const
{
  auto item = std::make_unique<EffectItemComboFile>(nullptr, kind, name, *options, filter, choice);
  item->copyBase(*this);
  item->path = path;
  return item;
}

std::string EffectItemComboFile::toString() const
{
  if (choice >= 0)
    return System::wideToUtf8(optionName(*options, choice));
  return System::wideToUtf8(path);
}

void EffectItemComboFile::fromString(const std::string& text)
{
  const std::wstring wide = System::utf8ToWide(text);
  // Names win over paths, so an option whose name contains a dot is not taken for a file. Text
  // that is no option name and has no dot changes nothing.
  if (options->hasName(wide)) {
    const int32_t v = options->getValue(wide);
    choice = options->hasValue(v) ? v : options->smallestValue();
    path.clear();
  } else if (wide.find(L'.') != std::wstring::npos) {
    path = System::FileName::toExpandedPath(wide);
    choice = -1;
  }
}

void EffectItemComboFile::fromLegacyParameter(const std::string& text, const std::wstring&, const wchar_t*, bool)
{
  // Up to two bytes may be an option number: "1" selects value 1 if the list has it, otherwise the
  // smallest value. Empty or non-numeric text makes std::stoi throw and is then read like saved
  // text.
  if (text.size() <= 2) {
    try {
      const int32_t v = std::stoi(text);
      choice = options->hasValue(v) ? v : options->smallestValue();
      path.clear();
      return;
    } catch (const std::exception&) {
    }
  }
  fromString(text);
}

const std::wstring* EffectItemComboFile::getFilePath() const { return &path; }

void EffectItemComboFile::setFilePath(const std::wstring& newPath)
{
  // An empty path is ignored, so a chosen option stays chosen.
  if (newPath.empty())
    return;
  path = System::FileName::toExpandedPath(newPath);
  choice = -1;
}

std::wstring EffectItemComboFile::getDisplayName() const
{
  if (choice >= 0) {
    const std::wstring* name = options->findName(choice);
    return name ? *name : std::wstring();
  }
  const auto slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

EffectItemFigureSelect::EffectItemFigureSelect(ItemList* list, std::wstring name, const wchar_t* defaultFigure)
    : EffectItemComboFile(list, EffectItemKind::FigureSelect, std::move(name),
                          Resource::FigureResource::getFigureList(), makeFileFilter(L"SvgFile (*.svg)"), 1)
{
  if (defaultFigure)
    choice = options->getValue(defaultFigure);
}

std::unique_ptr<EffectItem> EffectItemFigureSelect::clone() const
{
  // Without a figure name the constructor sets choice to 1, so the real choice has to be assigned
  // afterwards.
  auto item = std::make_unique<EffectItemFigureSelect>(nullptr, name);
  item->copyBase(*this);
  item->options = options;
  item->filter = filter;
  item->choice = choice;
  item->path = path;
  return item;
}

} // namespace Effect
