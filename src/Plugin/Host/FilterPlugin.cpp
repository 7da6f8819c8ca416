/*
 * Takes a filter plug-in into the host: its table comes from a library's exported function or
 * straight from the caller, is copied and checked, and its item records are then read. Both
 * constructors end in initializeFilterPlugin, which calls readItems last. A structured exception
 * while the plug-in's memory is read becomes a host exception. A bad record does not stop the
 * load; it keeps an error text, which the effect built from the records throws. The table's
 * functions and the record pointers still lead into the plug-in, so this object must outlive its
 * effects.
 */
#include "Plugin/Host/FilterPlugin.h"

#include <cmath>
#include <cstring>
#include <cwchar>

#include "System/Exception.h"
#include "System/Log.h"

namespace Plugin {

namespace {
constexpr const char* kLoadPlace = "Plugin::FilterPlugin::FilterPlugin";
constexpr const char* kTablePlace = "Plugin::FilterPlugin::initializeFilterPlugin";

// A text of the plug-in, at most the cap long; the caller runs it under the guard.
std::wstring boundedText(const wchar_t* text, std::size_t cap = FilterPlugin::kMaxTextLength)
{
  return text ? std::wstring(text, wcsnlen(text, cap)) : std::wstring();
}

// A file-dialog filter up to its empty text (whole pairs only); an unterminated list is cut.
std::wstring boundedFilter(const wchar_t* filter)
{
  std::wstring out;
  if (!filter)
    return out;
  const wchar_t* p = filter;
  std::size_t parts = 0;
  // Each pass takes one text with its terminator, at most 128 texts or 64 pairs. A text that
  // reaches the length cap counts as unterminated and ends the list like an empty one.
  for (std::size_t i = 0; i < 128; ++i) {
    const std::size_t n = wcsnlen(p, FilterPlugin::kMaxTextLength);
    if (n == 0 || n == FilterPlugin::kMaxTextLength)
      break;
    out.append(p, n);
    out += L'\0';
    ++parts;
    p += n + 1;
  }
  // An odd count means a name without its pattern. With the texts A, *.a and B, the search skips
  // B's terminator, finds the one after *.a and erases from B on; a single text leaves nothing.
  if (parts % 2 != 0)
    out.erase(parts == 1 ? 0 : out.rfind(L'\0', out.size() - 2) + 1);
  if (!out.empty())
    out += L'\0';
  return out;
}

using Kind = FilterPlugin::ItemRecord::Kind;

Kind kindOf(const std::wstring& word)
{
  static const std::pair<const wchar_t*, Kind> kinds[] = {
      {L"track", Kind::Track}, {L"check", Kind::Check}, {L"color", Kind::Color}, {L"select", Kind::Select},
      {L"file", Kind::File},   {L"data", Kind::Data},   {L"group", Kind::Group}};
  for (const auto& [text, kind] : kinds)
    if (word == text)
      return kind;
  return Kind::Invalid;
}

// Reads one record; runs under the guard.
void readRecord(void* pointer, FilterPlugin::ItemRecord& item)
{
  item.record = pointer;
  // Type and name are read through the check layout before the kind is known, so the record types
  // must keep these members in the same place.
  const auto* head = static_cast<const FILTER_ITEM_CHECK*>(pointer);
  item.kind = kindOf(boundedText(head->type, 16));
  if (item.kind == Kind::Invalid) {
    item.error = "invalid item type";
    return;
  }
  if (!head->name || !*head->name) {
    item.error = "item name is null.";
    return;
  }
  item.name = boundedText(head->name, 256);
  switch (item.kind) {
  case Kind::Track: {
    const auto* r = static_cast<const FILTER_ITEM_TRACK*>(pointer);
    item.value = r->value;
    item.minimum = r->s;
    item.maximum = r->e;
    item.step = r->step;
    // Finite values are tested first, because comparisons with NaN are false and would let it
    // pass. Equal limits are accepted, a zero step is not.
    if (!std::isfinite(item.value) || !std::isfinite(item.minimum) || !std::isfinite(item.maximum) ||
        !std::isfinite(item.step) || item.minimum > item.maximum || item.step <= 0 || std::fabs(item.minimum) > 1e6 ||
        std::fabs(item.maximum) > 1e6)
      item.error = "invalid track range.";
    break;
  }
  case Kind::Check:
    item.integer = static_cast<const FILTER_ITEM_CHECK*>(pointer)->value ? 1 : 0;
    break;
  case Kind::Group:
    item.integer = static_cast<const FILTER_ITEM_GROUP*>(pointer)->value ? 1 : 0;
    break;
  case Kind::Color:
    item.integer = static_cast<const FILTER_ITEM_COLOR*>(pointer)->value & 0xFFFFFF;
    break;
  case Kind::Select: {
    const auto* r = static_cast<const FILTER_ITEM_SELECT*>(pointer);
    item.integer = r->value;
    // The list ends at the first entry without a name; a null list leaves no options and is
    // refused below.
    for (std::size_t i = 0; r->list && r->list[i].name && i < FilterPlugin::kMaxSelectEntries; ++i)
      item.options.emplace_back(boundedText(r->list[i].name, 256), r->list[i].value);
    if (item.options.empty())
      item.error = "invalid select list.";
    break;
  }
  case Kind::File: {
    const auto* r = static_cast<const FILTER_ITEM_FILE*>(pointer);
    item.path = boundedText(r->value);
    item.filter = boundedFilter(r->filter);
    break;
  }
  case Kind::Data: {
    const auto* r = static_cast<const FILTER_ITEM_DATA*>(pointer);
    if (r->size < 0 || r->size > 1024) {
      item.error = "invalid data size";
      break;
    }
    // The bytes stay zero when the record has a size but a null value.
    item.bytes.assign(std::size_t(r->size), 0);
    if (r->value && r->size > 0)
      std::memcpy(item.bytes.data(), r->value, std::size_t(r->size));
    break;
  }
  default:
    break;
  }
}
} // namespace

FilterPlugin::FilterPlugin(const std::wstring& path)
{
  library_.load(path, kLoadPlace);
  library_.initialize(kLoadPlace);
  auto* get = reinterpret_cast<FILTER_PLUGIN_TABLE* (*)()>(library_.symbol("GetFilterPluginTable"));
  if (!get)
    throw System::makeException(kLoadPlace, "GetProcAddress failed.", "GetFilterPluginTable");
  FILTER_PLUGIN_TABLE* table = nullptr;
  System::StructuredExceptionInfo info;
  // The exported function is plug-in code, so it runs guarded; a null table from it is refused in
  // initializeFilterPlugin.
  if (!Platform::runGuarded([&] { table = get(); }, info))
    throw System::makePluginStructuredException("(FILTER_PLUGIN_TABLE* (*)())proc", kLoadPlace, info, path);
  initializeFilterPlugin(table);
}

FilterPlugin::FilterPlugin(const FILTER_PLUGIN_TABLE* table) { initializeFilterPlugin(table); }

FilterPlugin::~FilterPlugin() { library_.unload("Plugin::FilterPlugin::~FilterPlugin"); }

void FilterPlugin::initializeFilterPlugin(const FILTER_PLUGIN_TABLE* table)
{
  if (!table)
    throw System::makeException(kTablePlace, "plugin table is null.", library_.path());
  std::wstring copiedName, copiedLabel, copiedInformation;
  void** items = nullptr;
  System::StructuredExceptionInfo info;
  // Just the copying runs guarded; the checks and their exceptions follow outside, on the host's
  // copies.
  const bool ok = Platform::runGuarded(
      [&] {
        std::memcpy(&table_, table, sizeof table_);
        copiedName = boundedText(table_.name, 256);
        copiedLabel = boundedText(table_.label, 256);
        copiedInformation = boundedText(table_.information);
        items = table_.items;
      },
      info);
  if (!ok)
    throw System::makePluginStructuredException("memcpy", kTablePlace, info, library_.path());
  // A null name was copied as an empty text, so this refuses both. Information may be empty but
  // not null.
  if (copiedName.empty())
    throw System::makeException(kTablePlace, "plugin name is empty.", library_.path());
  if (!table_.information)
    throw System::makeException(kTablePlace, "plugin information is null.", copiedName);
  if ((table_.flag & (FILTER_PLUGIN_FLAG_VIDEO | FILTER_PLUGIN_FLAG_AUDIO)) == 0)
    throw System::makeException(kTablePlace, "invalid filter plugin flag", copiedName);
  name = copiedName;
  label = copiedLabel;
  information = copiedInformation;
  type = table_.flag & FILTER_PLUGIN_FLAG_INPUT ? Effect::EffectType::Input : Effect::EffectType::Filter;
  // The low two bits of the flag are used as the MediaType number, so the enum and the flag bits
  // must keep matching values.
  media = static_cast<Effect::MediaType>(table_.flag & 3);
  // The video or audio side without its function does nothing.
  if ((table_.flag & FILTER_PLUGIN_FLAG_VIDEO) && !table_.func_proc_video)
    System::Log::warnWide(kTablePlace, L"[%ls] func_proc_video is null", name.c_str());
  if ((table_.flag & FILTER_PLUGIN_FLAG_AUDIO) && !table_.func_proc_audio)
    System::Log::warnWide(kTablePlace, L"[%ls] func_proc_audio is null", name.c_str());
  // Comes after information is set, because readItems names it in its exception.
  readItems(items);
}

void FilterPlugin::readItems(void** items)
{
  records_.clear();
  if (!items)
    return;
  // Records are gathered in a local list, so a fault midway leaves records_ empty rather than half
  // filled.
  std::vector<ItemRecord> read;
  System::StructuredExceptionInfo info;
  const bool ok = Platform::runGuarded(
      [&] {
        for (std::size_t i = 0; items[i]; ++i) {
          // Exactly 256 items pass, since the null that ends them is met first; a 257th adds a
          // record that holds just the error.
          if (i == kMaxItems) {
            read.emplace_back().error = "too many items.";
            break;
          }
          readRecord(items[i], read.emplace_back());
        }
      },
      info);
  if (!ok)
    throw System::makePluginStructuredException("table.items", kTablePlace, info, information);
  records_ = std::move(read);
}

std::wstring FilterPlugin::menuLabel() const
{
  // Tests the table's pointer, not the text: a label that is empty but not null is returned as an
  // empty category.
  if (hasLabel())
    return label;
  return type == Effect::EffectType::Input ? L"カスタムオブジェクト" : L"加工";
}

} // namespace Plugin
