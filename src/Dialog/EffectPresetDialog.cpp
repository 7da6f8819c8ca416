/*
 * Asks for a preset's name, label, scope and items. show adds the rows, runs create and copies
 * name, label and scope back only on OK. fillItems turns the caller's target list into rows that
 * refer into it, so ticks stay changed even after a cancel. initDialog refills the list when the
 * scope changes.
 */
#include "Dialog/EffectPresetDialog.h"

#include <QComboBox>

#include "Dialog/DialogHost.h"
#include "Dialog/DialogItemComboBox.h"
#include "Dialog/DialogItemListBox.h"
#include "Dialog/DialogItemText.h"

namespace Dialog {

std::wstring EffectPresetDialog::EffectPresetItem::getText(int column) const
{
  if (column == 0)
    return translateTable("Effect", item_.name);
  if (column == 1)
    return translateTable("Effect", effect_.name);
  return {};
}

EffectPresetDialog::EffectPresetDialog(const std::wstring& effectName)
    : DialogTemplate(translateDialog(L"プリセットを作成") + L" - " + translateTable("Effect", effectName))
{}

std::vector<std::unique_ptr<DialogItemListViewBase::Item>> EffectPresetDialog::fillItems(bool includeFollowing) const
{
  std::vector<std::unique_ptr<DialogItemListViewBase::Item>> rows;
  if (!candidates_)
    return rows;
  for (auto& effect : candidates_->targets) {
    if (!effect.inSelfRange && !includeFollowing)
      continue;
    // Each row keeps references to the effect and the item, so neither container may be resized
    // while the rows are in use.
    for (auto& item : effect.items)
      rows.push_back(std::make_unique<EffectPresetItem>(effect, item));
  }
  return rows;
}

bool EffectPresetDialog::show(std::wstring& name, std::wstring& label, bool& includeFollowing,
                              Effect::EffectPresetTargetList& candidates, const std::vector<std::wstring>& labels)
{
  candidates_ = &candidates;
  auto& nameRow = addNameText(L"プリセット名", name);
  auto& labelRow = addNameComboBox(label);
  labelRow.choices = labels;
  // The index stands for the flag: 0 is the own items only, 1 includes the following filters.
  auto& scope = addListBox(L"対象範囲", includeFollowing ? 1 : 0);
  scope.addItem(L"自身の項目のみ").addItem(L"自身以降のフィルタ効果を含める");
  scopeRow = &scope;
  auto list = std::make_unique<DialogItemListView<EffectPresetItem>>(480, false);
  list->checkBoxes = true;
  list->addColumn(L"対象項目", 400);
  list->addColumn(L"", 200);
  listRow = &addItem(std::move(list));
  // Filled here for the starting scope, since the slot in initDialog runs only when the index
  // changes.
  listRow->replaceItems(fillItems(includeFollowing));
  message = L"対象項目から外すとプリセット適用時に元の値が維持されます";
  const bool ok = create(640, mainWindow());
  // From here on fillItems returns no rows.
  candidates_ = nullptr;
  if (!ok)
    return false;
  name = nameRow.value;
  label = labelRow.value;
  includeFollowing = scope.index != 0;
  return true;
}

void EffectPresetDialog::initDialog()
{
  // The combo box is also the connection's context, so the slot goes away with it.
  QComboBox* box = scopeRow ? scopeRow->comboBox() : nullptr;
  if (!box)
    return;
  // A new scope shows its rows; the ticks stay in the candidates.
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [this](int index) {
    if (listRow)
      listRow->replaceItems(fillItems(index != 0));
  });
}

} // namespace Dialog
