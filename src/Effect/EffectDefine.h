#pragma once
// The registry entry of one effect: the prototype (whose values are the user's defaults), the
// menu settings, the items the preset dialog leaves unchecked, and the defaults file
// "%Default%/<display name>.effect", which for an input can also name its output effect.
#include <memory>

#include "Effect/EffectMenuDefine.h"
#include "Setting/SectionBinding.h"
#include "System/Config.h"

namespace Effect {

class EffectDefine : public EffectMenuDefine {
public:
  EffectDefine(std::shared_ptr<EffectBase> prototype, int order);
  ~EffectDefine() override;

  std::wstring getName() const override;
  std::wstring getMenuText() const override;
  uint8_t getKind() override;
  uint8_t getMedia() override;
  uint8_t getAttribute() override;
  bool isDefineOf(const EffectBase& effect) const override;
  void createObject(int layer, int frame) override;
  void applyToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* effect, bool replace) override;

  // A new instance holding the prototype's shared resource.
  std::shared_ptr<EffectBase> createEffect() const;
  std::wstring getDefaultFilePath() const;
  // Reads the defaults file into the prototype once per run (the flag is set first, so a failing
  // file is not read again); output effects have none.
  void loadDefaultEffect();
  // Writes the effect (and, for an input, its output) as the new defaults; the next load reads it.
  void saveDefaultEffect(const EffectBase& effect, const EffectBase* output);
  // Deletes the defaults file and gives the prototype the built-in values again.
  void resetDefaultEffect();

  const std::shared_ptr<EffectBase>& getPrototype() const { return prototype_; }
  const std::shared_ptr<EffectBase>& getDefaultOutput() const { return defaultOutput_; }
  EffectDefine* getDefaultOutputDefine() const { return defaultOutputDefine_; }
  bool isDefaultsLoaded() const { return defaultsLoaded_ != 0; }

  // Item names left out of presets, joined by "|".
  std::wstring PresetExclude;

private:
  System::Config::Section settings_;
  System::Config::String pPresetExclude_;
  Setting::SectionBinding binding_;
  std::shared_ptr<EffectBase> prototype_;
  std::shared_ptr<EffectBase> defaultOutput_;
  EffectDefine* defaultOutputDefine_ = nullptr;
  uint8_t defaultsLoaded_ = 0;
};

} // namespace Effect
