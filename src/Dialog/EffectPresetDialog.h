#pragma once
// The dialog that makes a preset from an effect: its name, its label, whether the filters after
// the effect are included, and which items it holds. The ticks of the item list are the
// caller's targets themselves: ticking a row changes them at once.
#include <memory>
#include <string>
#include <vector>

#include "Dialog/DialogItemListView.h"
#include "Dialog/DialogTemplate.h"
#include "Effect/Preset/EffectPresetTargetList.h"

namespace Dialog {

class DialogItemListBox;

class EffectPresetDialog : public DialogTemplate {
public:
  // One row of the item list: an item of one of the effects.
  class EffectPresetItem : public DialogItemListViewBase::Item {
  public:
    EffectPresetItem(Effect::EffectPresetTarget& effect, Effect::EffectPresetTarget::Item& item)
        : effect_(effect), item_(item)
    {}
    std::wstring getText(int column) const override;
    void loadEditor(int, DialogItem&) override {}
    void storeEditor(int, DialogItem&) override {}
    bool getCheck() const override { return item_.checked; }
    void setCheck(bool on) override { item_.checked = on; }

  private:
    Effect::EffectPresetTarget& effect_;
    Effect::EffectPresetTarget::Item& item_;
  };

  // Titled "プリセットを作成 - <effect>" (both parts translated).
  explicit EffectPresetDialog(const std::wstring& effectName);

  // True on OK, with the name, the label and the include flag written back.
  bool show(std::wstring& name, std::wstring& label, bool& includeFollowing, Effect::EffectPresetTargetList& candidates,
            const std::vector<std::wstring>& labels);

  // The rows of the effect's own items and, when included, those of the filters after it.
  std::vector<std::unique_ptr<DialogItemListViewBase::Item>> fillItems(bool includeFollowing) const;

  DialogItemListBox* scopeRow = nullptr;
  DialogItemListView<EffectPresetItem>* listRow = nullptr;

protected:
  void initDialog() override;

private:
  Effect::EffectPresetTargetList* candidates_ = nullptr;
};

} // namespace Dialog
