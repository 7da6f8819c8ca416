/*
 * Supplies what an effect falls back on when it overrides nothing, and moves item values between
 * instances and files. By default the input, filter and output calls throw, while the preparation,
 * control and event hooks do nothing, so an effect overrides just what its type needs. Copying
 * between instances pairs the items by position, whereas files are matched by item name. An item
 * that cannot be saved or read is logged and passed over, so the rest still goes through.
 */
#include "Effect/EffectBase.h"

#include "Edit/UpdateSection.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Item/EffectItem.h"
#include "Setting/SettingService.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"
#include "Translate/TranslateService.h"

namespace Effect {

std::atomic<int64_t> EffectBase::counter_{0};

namespace {

[[noreturn]] void notImplemented(const char* place) { throw System::makeException(place, "not implement."); }

} // namespace

// fetch_add returns the old count, so the first id is 1. The atomic step gives instances made on
// different threads different ids; relaxed order is enough because no other data depends on the
// counter.
int64_t EffectBase::nextInstanceId() { return counter_.fetch_add(1, std::memory_order_relaxed) + 1; }

EffectBase::EffectBase(const wchar_t* displayName, EffectType type, MediaType media, uint8_t attribute)
    : instanceId(nextInstanceId()), displayName(displayName), type(type), media(media), attribute(attribute),
      category(L"")
{}

EffectBase::~EffectBase() = default;

VideoImage EffectBase::inputVideo(Render::ObjectContext&) { notImplemented("Effect::EffectBase::inputVideo"); }

void EffectBase::preInputVideo(Render::ObjectContext&) {}

void EffectBase::outputVideo(Render::ObjectContext&, VideoImage) { notImplemented("Effect::EffectBase::outputVideo"); }

void EffectBase::collectAnchors(Render::ObjectContext&, int, int) {}

void EffectBase::getOutputView(OutputView&, Render::ObjectContext&)
{
  notImplemented("Effect::EffectBase::getOutputView");
}

VideoImage EffectBase::filterVideo(VideoImage image, Render::ObjectContext&)
{
  image.reset();
  notImplemented("Effect::EffectBase::filterVideo");
}

void EffectBase::controlVideo(Render::ObjectContext&) {}

AudioSamples EffectBase::inputAudio(Render::AudioObjectContext&) { notImplemented("Effect::EffectBase::inputAudio"); }

void EffectBase::preInputAudio(Render::AudioObjectContext&) {}

void EffectBase::outputAudio(Render::AudioObjectContext&, AudioSamples)
{
  notImplemented("Effect::EffectBase::outputAudio");
}

AudioSamples EffectBase::filterAudio(AudioSamples samples, Render::AudioObjectContext&)
{
  samples.reset();
  notImplemented("Effect::EffectBase::filterAudio");
}

void EffectBase::controlAudio(Render::AudioObjectContext&) {}

EffectDefine* EffectBase::getDefaultInput() { return nullptr; }

std::wstring EffectBase::getDisplayName()
{
  // Just the text to show is translated. displayName itself stays unchanged because saving,
  // setItemData and findLegacyItem use it as a key.
  if (Translate::TranslateService::isActive())
    return Translate::TranslateService::translate(Translate::TableType::Effect, displayName);
  return displayName;
}

int EffectBase::queryMedia(int) { return 0; }

int EffectBase::getLayerRange() { notImplemented("Effect::EffectBase::getLayerRange"); }

std::shared_ptr<Media::WaveformBuffer> EffectBase::getWaveform() { return {}; }

double EffectBase::getWaveformPosition(Render::ObjectContext&)
{
  notImplemented("Effect::EffectBase::getWaveformPosition");
}

bool EffectBase::anchorEvent(Anchor::AnchorDrag&) { notImplemented("Effect::EffectBase::anchorEvent"); }

void EffectEvent::rebuildPanels() const
{
  // An event can come without an update section, and then there is nothing to mark. Otherwise this
  // merely raises flags; no panel is rebuilt during the call.
  if (!section)
    return;
  section->rebuildSetting = true;
  section->refreshTimeSetting = true;
  section->refreshColorSetting = true;
  section->refreshTextSetting = true;
}

bool EffectBase::itemEvent(EffectEvent&) { return false; }

bool EffectBase::acceptsDroppedFile(const std::wstring&) { return false; }

void EffectBase::onRegistered() {}

void EffectBase::updateItemVisibility() {}

void EffectBase::customizeItemControls(Component::EffectSetting&) {}

void EffectBase::createCommonResource() {}

// Overrides such as SceneChange's call the base version first and then take over whatever else the
// prototype holds.
void EffectBase::shareResource(EffectBase& prototype) { commonResource_ = prototype.commonResource_; }

void EffectBase::notifyItemChange(Edit::UpdateSection* section, Edit::Object* object,
                                  const std::shared_ptr<EffectBase>& effect, EffectItem& item)
{
  // An item whose notify is 0 changes without an event, so an effect that wants to react has to
  // set it, as SceneChange does for its kind.
  if (!item.notify || !effect)
    return;
  EffectEvent event;
  event.code = kItemChanged;
  event.section = section;
  event.object = object;
  event.effect = effect;
  // Lets the handler tell which item changed; it points at the item itself, not at a copy.
  event.argument.pointer = &item;
  effect->itemEvent(event);
}

void EffectBase::setItemData(const EffectBase& other)
{
  // displayName is a plain character pointer, so one side is made a string to compare the text
  // instead of the addresses.
  if (std::wstring(displayName) != other.displayName)
    throw System::makeException("Effect::EffectBase::setItemData", "different effect.");
  // The copy below pairs items by index, so the counts must agree. Both checks come before the
  // first copy, and a mismatch leaves this effect unchanged.
  if (items.size() != other.items.size())
    throw System::makeException("Effect::EffectBase::setItemData", "different number of items.");
  for (size_t i = 0; i < items.size(); ++i) {
    items[i]->copyValue(*other.items[i]);
    items[i]->hidden = other.items[i]->hidden;
  }
}

EffectItem* EffectBase::findItem(const std::wstring& name) const
{
  // If two items share a name, the first one is found.
  for (EffectItem* item : items)
    if (item->name == name)
      return item;
  return nullptr;
}

} // namespace Effect

namespace Effect {

namespace {

void writeFlags(System::IniFile::Save& writer, const EffectBase& effect)
{
  writer.writeValue("effect.name", std::wstring(effect.displayName));
  // Flags are written only when set; the loader takes a missing key as 0, so a cleared flag comes
  // back cleared.
  if (effect.disabled)
    writer.writeValue("effect.disable", "1");
  if (effect.folded)
    writer.writeValue("display.hide", "1");
  if (effect.locked)
    writer.writeValue("display.lock", "1");
}

// An item's name comes from a script or a plug-in; one the file could not give back (a "=" in
// it, a leading ";", "[x" with a value ending "]") is left out of the file, so that the rest of
// the effect and the project are still saved.
void writeItem(System::IniFile::Save& writer, const EffectBase& effect, const EffectItem& item, bool withValue)
{
  const std::string key = System::wideToUtf8(item.name);
  const std::string value = withValue ? item.toString() : std::string();
  // A hidden item gets a second entry with the value 1, so its key is tested with that value too.
  // If either test fails, neither entry is written.
  if (!System::IniFile::Save::readsBack(key, value) || (item.hidden && !System::IniFile::Save::readsBack(key, "1"))) {
    System::Log::warnWide("Effect::EffectBase::saveIniSectionParameter", L"item name cannot be saved : %ls (%ls)",
                          item.name.c_str(), effect.displayName ? effect.displayName : L"");
    return;
  }
  if (withValue)
    writer.writeValue(key, value);
  if (item.hidden)
    writer.writeValue(key + ".hide", "1");
}

} // namespace

void EffectBase::saveIniSectionParameter(System::IniFile::Save& writer) const
{
  writeFlags(writer, *this);
  for (const EffectItem* item : items) {
    if (item->name.empty())
      continue;
    // An item marked notSaved is still passed on, without its value, because its hidden state is
    // kept in the file.
    writeItem(writer, *this, *item, !item->notSaved);
  }
}

void EffectBase::saveIniSectionParameter(System::IniFile::Save& writer,
                                         const std::unordered_map<std::wstring, bool>& selection) const
{
  writeFlags(writer, *this);
  for (const EffectItem* item : items) {
    // An item is written only if the selection lists its name as true. Unlike the full save, this
    // one writes the value even for an item marked notSaved.
    const auto it = selection.find(item->name);
    if (item->name.empty() || it == selection.end() || !it->second)
      continue;
    writeItem(writer, *this, *item, true);
  }
}

void EffectBase::loadIniSectionParameter(const System::IniFile::SectionRef& section, bool onlyNamedItems)
{
  // The three flags are taken from the section even with onlyNamedItems, so one that is missing
  // there is switched off.
  disabled = section.findValue("effect.disable").toInt(0) != 0;
  folded = section.findValue("display.hide").toInt(0) != 0;
  locked = section.findValue("display.lock").toInt(0) != 0;
  for (EffectItem* item : items) {
    const std::string key = System::wideToUtf8(item->name);
    if (key.empty())
      continue;
    const auto found = section.keys->find(key);
    // With onlyNamedItems, an item the section does not name keeps both its value and its hidden
    // state. Without it, such an item keeps its value, but its hidden state is still read below
    // and a missing entry clears it.
    if (onlyNamedItems && found == section.keys->end())
      continue;
    if (!item->notSaved) {
      if (found != section.keys->end()) {
        // Caught for each item, so one unreadable value costs that item alone and loading goes on.
        try {
          item->fromString(found->second.text);
        } catch (const std::exception& e) {
          System::Log::warn("Effect::EffectBase::loadIniSectionParameter", "%s", e.what());
        }
      }
    }
    item->hidden = section.findValue(key + ".hide").toInt(0) != 0;
  }
}

EffectItem* EffectBase::findLegacyItem(const std::wstring& legacyKey) const
{
  const Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings)
    return nullptr;
  // The settings hold a section for each effect, "OldScript." plus its displayName, that maps an
  // old key to the item's present name. The result is null without settings, without an entry, or
  // when no item has the mapped name.
  const auto section = settings->effectConf.findSection("OldScript." + System::wideToUtf8(displayName));
  const auto found = section.keys->find(System::wideToUtf8(legacyKey));
  if (found == section.keys->end())
    return nullptr;
  return findItem(System::utf8ToWide(found->second.text));
}

void EffectBase::loadSvoSectionParameter(const System::IniFile::SectionRef& section)
{
  disabled = section.findValue("_disable").toInt(0) != 0;
  // Walks the section's keys rather than the items, so an item the section does not mention keeps
  // its value.
  for (const auto& [key, value] : *section.keys) {
    if (key == "_name")
      continue;
    const std::wstring wideKey = System::utf8ToWide(key);
    try {
      // A present item name takes precedence, and the table of old keys is asked only when none
      // fits. A key that neither knows is skipped without a warning.
      EffectItem* item = findItem(wideKey);
      if (!item)
        item = findLegacyItem(wideKey);
      if (item)
        item->fromLegacyParameter(value.text, wideKey, displayName, false);
    } catch (const std::exception&) {
      System::Log::warnWide("Effect::EffectBase::loadSvoSectionParameter",
                            L"ini file effect parameter invalid. [%ls](%ls)", displayName, wideKey.c_str());
    }
  }
}

} // namespace Effect
