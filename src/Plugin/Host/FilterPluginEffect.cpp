/*
 * Makes the items of an effect out of a plug-in's records and carries their values back. The
 * constructor makes one item per record in record order, and collectTableItems relies on this when
 * it pairs the two lists by index. Values are collected on the host side, where errors can be
 * thrown; writeTableItems then just stores them, inside the guarded call. Paths and data go over
 * as pointers into the items, which must stay unchanged until that call returns. File drops and
 * path popups go to the first file item.
 */
#include "Plugin/Host/FilterPluginEffect.h"

#include "Dialog/MessageBox.h"
#include "Dialog/ToolTip.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemData.h"
#include "Effect/Item/EffectItemFile.h"
#include "Effect/Item/EffectItemGroupLabel.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Plugin/Host/FilterPlugin.h"
#include "Render/ObjectContext.h"
#include "System/Exception.h"
#include "System/FileName.h"
#include "System/Log.h"

namespace Plugin {

namespace {
constexpr const char* kMakePlace = "Plugin::FilterPluginEffect::FilterPluginEffect";
constexpr const char* kUpdatePlace = "Plugin::FilterPluginEffect::updateTableItems";
using Kind = FilterPlugin::ItemRecord::Kind;
} // namespace

FilterPluginEffect::FilterPluginEffect(FilterPlugin& plugin)
    : EffectBase(plugin.name.c_str(), plugin.type, plugin.media), plugin_(plugin)
{
  for (const FilterPlugin::ItemRecord& r : plugin.itemRecords()) {
    // The first refused record ends construction, so no effect exists with part of its items.
    if (!r.error.empty())
      throw System::makeException(kMakePlace, r.error.c_str(), r.name);
    switch (r.kind) {
    case Kind::Track:
      owned_.push_back(
          std::make_unique<Effect::EffectItemNumber>(&items, r.name, r.value, r.minimum, r.maximum, r.step));
      break;
    case Kind::Check:
      owned_.push_back(std::make_unique<Effect::EffectItemCheck>(&items, r.name, r.integer != 0));
      break;
    case Kind::Color:
      // 0x102030 gives red 16, green 32 and blue 48; each cast keeps the low eight bits.
      owned_.push_back(std::make_unique<Effect::EffectItemColor>(
          &items, r.name, std::uint8_t(r.integer >> 16), std::uint8_t(r.integer >> 8), std::uint8_t(r.integer)));
      break;
    case Kind::Select: {
      // Lists are kept by item name, so a second select of the same name uses the list of the
      // first.
      auto& list = selectLists_[r.name];
      if (!list) {
        auto made = std::make_shared<Effect::EffectItemSelect::SharedList>();
        for (const auto& [text, value] : r.options)
          made->addItem(value, text);
        list = std::move(made);
      }
      owned_.push_back(std::make_unique<Effect::EffectItemSelect>(&items, r.name, r.integer, list));
      break;
    }
    case Kind::File: {
      // emplace keeps an entry that is already there. References into an unordered_map survive
      // later inserts, so this one stays valid as further filters are added.
      const std::wstring& filter = fileFilters_.emplace(r.name, r.filter).first->second;
      owned_.push_back(std::make_unique<Effect::EffectItemFile>(&items, r.name, r.path, filter));
      break;
    }
    case Kind::Data:
      owned_.push_back(std::make_unique<Effect::EffectItemData>(&items, r.name, r.bytes.size(), r.bytes.data()));
      break;
    case Kind::Group: {
      auto group = std::make_unique<Effect::EffectItemGroupLabel>(&items, r.name);
      // The record's value means open and the label's field means folded, hence the inversion.
      group->folded = r.integer ? 0 : 1;
      owned_.push_back(std::move(group));
      break;
    }
    default:
      throw System::makeException(kMakePlace, "invalid item type", r.name);
    }
  }
}

FilterPluginEffect::~FilterPluginEffect() = default;

std::shared_ptr<Effect::EffectBase> FilterPluginEffect::create()
{
  // The new effect starts from the values read at load, not from the current values of this one.
  return std::make_shared<FilterPluginEffect>(plugin_);
}

int FilterPluginEffect::queryMedia(int code) { return code == 0 && media == Effect::MediaType::VideoAudio ? 1 : 0; }

Effect::EffectItem* FilterPluginEffect::firstFileItem() const
{
  for (Effect::EffectItem* item : items)
    if (item->kind == Effect::EffectItemKind::File)
      return item;
  return nullptr;
}

bool FilterPluginEffect::itemEvent(Effect::EffectEvent& event)
{
  Effect::EffectItem* file = firstFileItem();
  if (!file)
    return false;
  switch (event.code) {
  // Both events count as handled even when there is no path to use.
  case Effect::kFileDropped:
    if (event.path())
      file->setFilePath(event.path());
    return true;
  case Effect::kShowFilePath:
    if (const std::wstring* path = file->getFilePath())
      Dialog::showToolTipAtCursor(*path, -1);
    return true;
  default:
    return false;
  }
}

void FilterPluginEffect::customizeItemControls(Component::EffectSetting& block)
{
  if (Effect::EffectItem* file = firstFileItem())
    file->setPopupCallback(block);
}

bool FilterPluginEffect::acceptsDroppedFile(const std::wstring& path)
{
  // Without a file item the cast of null gives null and the drop is refused, as it is for an empty
  // filter.
  const auto* file = dynamic_cast<const Effect::EffectItemFile*>(firstFileItem());
  return file && !file->filter.empty() && System::FileName::findFilterIndex(file->filter, path) > 0;
}

std::vector<FilterPluginEffect::RecordValue>
FilterPluginEffect::collectTableItems(const Render::ObjectContext& context) const
{
  const auto& records = plugin_.itemRecords();
  std::vector<RecordValue> values;
  values.reserve(records.size());
  for (std::size_t i = 0; i < records.size() && i < items.size(); ++i) {
    const Effect::EffectItem& item = *items[i];
    RecordValue v;
    v.record = records[i].record;
    // This is the item's kind, not the record's Kind; writeTableItems casts it back to choose the
    // record layout.
    v.kind = int(item.kind);
    switch (item.kind) {
    // A track at 0.1 reaches the record as about 0.100000001.
    case Effect::EffectItemKind::Number:
      // Single precision, as the number item holds it.
      v.number = double(float(Effect::sameItem<Effect::EffectItemNumber>(item).getValue(context)));
      break;
    case Effect::EffectItemKind::Check:
      v.integer = Effect::sameItem<Effect::EffectItemCheck>(item).value ? 1 : 0;
      break;
    case Effect::EffectItemKind::Color: {
      const auto& c = Effect::sameItem<Effect::EffectItemColor>(item);
      // Packs the way the constructor unpacked: 16, 32 and 48 give 0x102030.
      v.integer = std::int32_t(c.red) << 16 | std::int32_t(c.green) << 8 | std::int32_t(c.blue);
      break;
    }
    case Effect::EffectItemKind::Select:
      v.integer = Effect::sameItem<Effect::EffectItemSelect>(item).value;
      break;
    case Effect::EffectItemKind::File:
      v.pointer = Effect::sameItem<Effect::EffectItemFile>(item).path.c_str();
      break;
    case Effect::EffectItemKind::Data:
      // The plug-in gets the address of the item's own bytes, so what it writes there changes the
      // item.
      v.pointer = Effect::sameItem<Effect::EffectItemData>(item).bytes.data();
      break;
    case Effect::EffectItemKind::GroupLabel:
      break;
    default:
      // Thrown before the plug-in is entered, so its records are left as they were.
      throw System::makeException(kUpdatePlace, "invalid item type", item.name);
    }
    values.push_back(v);
  }
  return values;
}

// filterVideo and filterAudio run this right before the plug-in's function and under its lock, so
// the other thread cannot replace the values in between.
void FilterPluginEffect::writeTableItems(const std::vector<RecordValue>& values)
{
  // Plain stores into the plug-in's records (run under the guard).
  for (const RecordValue& v : values) {
    switch (Effect::EffectItemKind(v.kind)) {
    case Effect::EffectItemKind::Number:
      static_cast<FILTER_ITEM_TRACK*>(v.record)->value = v.number;
      break;
    case Effect::EffectItemKind::Check:
      static_cast<FILTER_ITEM_CHECK*>(v.record)->value = v.integer != 0;
      break;
    case Effect::EffectItemKind::Color:
      static_cast<FILTER_ITEM_COLOR*>(v.record)->value = v.integer;
      break;
    case Effect::EffectItemKind::Select:
      static_cast<FILTER_ITEM_SELECT*>(v.record)->value = v.integer;
      break;
    case Effect::EffectItemKind::File:
      static_cast<FILTER_ITEM_FILE*>(v.record)->value = static_cast<const wchar_t*>(v.pointer);
      break;
    case Effect::EffectItemKind::Data:
      static_cast<FILTER_ITEM_DATA*>(v.record)->value = const_cast<void*>(v.pointer);
      break;
    // A group label has no value to hand over.
    default:
      break;
    }
  }
}

// Called from the catch blocks of filterVideo and filterAudio; the text goes to the log when
// postException returns false.
void FilterPluginEffect::reportFault(const std::exception& e)
{
  // The first fault is shown; the plug-in is then disabled and skipped without a word.
  if (!Dialog::postException(e))
    System::Log::error("Plugin::FilterPluginEffect", "%s", e.what());
}

} // namespace Plugin
