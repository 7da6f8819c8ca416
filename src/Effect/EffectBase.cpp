#include "Effect/EffectBase.h"

#include "Effect/EffectEvent.h"
#include "Effect/EffectItem.h"
#include "System/Exception.h"

namespace Effect {

std::atomic<int64_t> EffectBase::counter_{0};

namespace {

[[noreturn]] void notImplemented(const char* place)
{
  throw System::makeException(place, "not implement.");
}

} // namespace

int64_t EffectBase::nextInstanceId()
{
  return counter_.fetch_add(1, std::memory_order_relaxed) + 1;
}

EffectBase::EffectBase(const wchar_t* displayName, EffectType type, MediaType media,
                       uint8_t attribute)
    : instanceId(nextInstanceId()), displayName(displayName), type(type), media(media),
      attribute(attribute), category(L"")
{
}

EffectBase::~EffectBase() = default;

VideoImage EffectBase::inputVideo(Render::ObjectContext&)
{
  notImplemented("Effect::EffectBase::inputVideo");
}

void EffectBase::preInputVideo(Render::ObjectContext&) {}

void EffectBase::outputVideo(Render::ObjectContext&, VideoImage)
{
  notImplemented("Effect::EffectBase::outputVideo");
}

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

AudioSamples EffectBase::inputAudio(Render::AudioObjectContext&)
{
  notImplemented("Effect::EffectBase::inputAudio");
}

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

EffectDefine* EffectBase::getDefaultInput()
{
  return nullptr;
}

std::wstring EffectBase::getDisplayName()
{
  return displayName;
}

int EffectBase::queryMedia(int)
{
  return 0;
}

int EffectBase::getLayerRange()
{
  notImplemented("Effect::EffectBase::getLayerRange");
}

std::shared_ptr<Media::WaveformBuffer> EffectBase::getWaveform()
{
  return {};
}

double EffectBase::getWaveformPosition(Render::ObjectContext&)
{
  notImplemented("Effect::EffectBase::getWaveformPosition");
}

bool EffectBase::anchorEvent(Anchor::AnchorDrag&)
{
  notImplemented("Effect::EffectBase::anchorEvent");
}

bool EffectBase::itemEvent(EffectEvent&)
{
  return false;
}

bool EffectBase::acceptsDroppedFile(const std::wstring&)
{
  return false;
}

void EffectBase::onRegistered() {}

void EffectBase::updateItemVisibility() {}

void EffectBase::customizeItemControls(Component::EffectSetting&) {}

void EffectBase::createCommonResource() {}

void EffectBase::shareResource(EffectBase&) {}

void EffectBase::notifyItemChange(Edit::UpdateSection* section, Edit::Object* object,
                                  const std::shared_ptr<EffectBase>& effect, EffectItem& item)
{
  if (!item.notify || !effect)
    return;
  EffectEvent event;
  event.code = kItemChanged;
  event.section = section;
  event.object = object;
  event.effect = effect;
  event.argument.pointer = &item;
  effect->itemEvent(event);
}

void EffectBase::setItemData(const EffectBase& other)
{
  if (std::wstring(displayName) != other.displayName)
    throw System::makeException("Effect::EffectBase::setItemData", "different effect.");
  if (items.size() != other.items.size())
    throw System::makeException("Effect::EffectBase::setItemData", "different number of items.");
  for (size_t i = 0; i < items.size(); ++i) {
    items[i]->copyValue(*other.items[i]);
    items[i]->hidden = other.items[i]->hidden;
  }
}

EffectItem* EffectBase::findItem(const std::wstring& name) const
{
  for (EffectItem* item : items)
    if (item->name == name)
      return item;
  return nullptr;
}

} // namespace Effect
