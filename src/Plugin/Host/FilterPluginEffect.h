#pragma once
// The effect behind every filter plug-in: its items are made from the plug-in's item records;
// before each processing call their values are written back into the records, and the plug-in
// gets the object's image or samples through the host functions of FILTER_PROC_VIDEO and
// FILTER_PROC_AUDIO. The pixels it sees are 8-bit RGBA with straight alpha (the composition
// image unpremultiplied and clamped on the way out, premultiplied on the way back).
//
// The current image or samples of a call live in state of the calling thread, so calls on
// several threads never meet; the plug-in's lock keeps the shared records of one plug-in to one
// call at a time. A plug-in that faults is reported once and not called again: a filter then
// hands its input on unchanged, a custom object gives nothing.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemSelect.h"

namespace Plugin {

class FilterPlugin;

class FilterPluginEffect : public Effect::EffectBase {
public:
  // Throws "invalid item type", "invalid data size" (and the plug-in's other record errors) for a
  // record the effect cannot be made of.
  explicit FilterPluginEffect(FilterPlugin& plugin);
  ~FilterPluginEffect() override;

  Effect::VideoImage inputVideo(Render::ObjectContext& context) override;
  Effect::VideoImage filterVideo(Effect::VideoImage image, Render::ObjectContext& context) override;
  Effect::AudioSamples inputAudio(Render::AudioObjectContext& context) override;
  Effect::AudioSamples filterAudio(Effect::AudioSamples samples, Render::AudioObjectContext& context) override;
  // True for 0 when the plug-in handles both video and audio.
  int queryMedia(int code) override;
  bool itemEvent(Effect::EffectEvent& event) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
  // The first file item's row asks for the path's popup (item event 100).
  void customizeItemControls(Component::EffectSetting& block) override;
  std::shared_ptr<Effect::EffectBase> create() override;

  FilterPlugin& plugin() const { return plugin_; }
  // The values of the items at the context, written into the plug-in's records (the caller holds
  // the plug-in's lock and runs the write under the fault guard).
  struct RecordValue {
    void* record = nullptr;
    int kind = 0;
    double number = 0;
    std::int32_t integer = 0;
    const void* pointer = nullptr;
  };
  std::vector<RecordValue> collectTableItems(const Render::ObjectContext& context) const;
  static void writeTableItems(const std::vector<RecordValue>& values);

private:
  Effect::EffectItem* firstFileItem() const;
  void reportFault(const std::exception& e);

  FilterPlugin& plugin_;
  std::vector<std::unique_ptr<Effect::EffectItem>> owned_;
  std::unordered_map<std::wstring, std::shared_ptr<const Effect::EffectItemSelect::SharedList>> selectLists_;
  std::unordered_map<std::wstring, std::wstring> fileFilters_;
};

} // namespace Plugin
