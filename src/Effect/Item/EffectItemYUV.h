#pragma once
// The YUV conversion choice of the movie input: a table of the system settings (0 = automatic)
// and the range (0 limited, 1 full). No control of its own; the input's menu edits it.
#include <vector>

#include "Effect/Item/EffectItem.h"

namespace Effect {

class EffectItemYUV : public EffectItem {
public:
  EffectItemYUV(ItemList* list, std::wstring name);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;

  // Names of the YUV-to-RGB tables (system.conf [YUV2RGB], in key order), UTF-8.
  static std::vector<std::string> getTableNames();

  // Gives the file row in the block the button "YUVの設定", which opens the menu of this item's
  // colour space and range (the range greyed when rangeFixed). False when the block has no row
  // for the file or no window installed the hook.
  bool setSettingButton(EffectItem& file, Component::EffectSetting& block, bool rangeFixed);
  using ButtonHook = bool (*)(EffectItemYUV& item, EffectItem& file, Component::EffectSetting& block, bool rangeFixed);
  static void setButtonHook(ButtonHook hook);

  int32_t conversion = 0;
  int32_t range = 0;
};

} // namespace Effect
