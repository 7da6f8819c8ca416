#pragma once
// The rows that choose a file: any file (a label that opens the file dialog, the file's name with a
// clear icon) and a choice or a file (a label that opens the file dialog, the choice list on the
// value). A path is written into the focused object's item only; a choice reaches the same item
// of every other selected object.
#include <memory>
#include <string>

#include "Component/Setting/EffectItemControl.h"
#include "Component/Setting/EffectItemSelectControl.h"
#include "Control/TextButtonControl.h"
#include "Control/TextClearButtonControl.h"
#include "Control/TextControl.h"
#include "Control/TextIconButtonControl.h"
#include "Effect/Item/EffectItemFile.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemMediaFile.h"
#include "Effect/Item/EffectItemYUV.h"

namespace Component {

// The part of a path after its last separator.
std::wstring fileNameOf(const std::wstring& path);

class EffectItemFileControl : public EffectItemControl<Effect::EffectItemFile> {
public:
  EffectItemFileControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                        Effect::EffectItem& item);
  ~EffectItemFileControl() override;
  void updateValue() override;
  void updateFile(const std::wstring& path) override;
  // The row (of any item) asks its effect for the effect's popup, item event 100, whenever the
  // mouse rests on it (also over its value field).
  static void setPopupCallback(EffectItemBaseControl& row);
  // The label's icon "YUVの設定" opens the menu of the YUV item's colour space and range.
  void setYUVButton(Effect::EffectItemYUV& yuv, bool rangeFixed);
  // The menu at the cursor: "YUV色空間" ("自動" and the conversion tables) and "YUVレンジ"
  // ("Limited", "Full"; greyed when rangeFixed), the current entries checked. A choice is one
  // undo step of the focused object's effect.
  static void showYUVMenu(const std::shared_ptr<Effect::EffectBase>& effect, Effect::EffectItemYUV& yuv,
                          bool rangeFixed);

  std::unique_ptr<Control::TextIconButtonControl> label;
  std::unique_ptr<Control::TextClearButtonControl> value;
};

class EffectItemComboFileControl : public EffectItemControl<Effect::EffectItemComboFile> {
public:
  EffectItemComboFileControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                             Effect::EffectItem& item);
  ~EffectItemComboFileControl() override;
  void updateValue() override;
  void updateFile(const std::wstring& path) override;
  void selectValue(int value);

  std::unique_ptr<Control::TextButtonControl> label;
  std::unique_ptr<Control::TextButtonWheelControl> value;
};

// An image or movie file, or a scene.
class EffectItemMediaFileControl : public EffectItemControl<Effect::EffectItemMediaFile> {
public:
  EffectItemMediaFileControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                             Effect::EffectItem& item);
  ~EffectItemMediaFileControl() override;
  void updateValue() override;
  void updateFile(const std::wstring& path) override;
  void chooseScene(int id);

  std::unique_ptr<Control::TextIconButtonControl> label;
  std::unique_ptr<Control::TextClearButtonControl> value;
};

// A mask: a figure of the list, an image file or a scene; its companion check row ("シーンの長さを
// 合わせる") exists exactly while a scene is chosen.
class EffectItemMaskSelectControl : public EffectItemControl<Effect::EffectItemMaskSelect> {
public:
  EffectItemMaskSelectControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                              Effect::EffectItem& item);
  ~EffectItemMaskSelectControl() override;
  void updateValue() override;
  void updateFile(const std::wstring& path) override;
  void selectValue(int value);
  void chooseScene(int id);
  // The companion row follows the scene choice; a change asks the section for a rebuild.
  void companionRule(Edit::UpdateSection* section);

  std::unique_ptr<Control::TextButtonControl> label;
  std::unique_ptr<Control::TextButtonWheelControl> value;
};

class EffectItemSceneControl : public EffectItemControl<Effect::EffectItemScene> {
public:
  EffectItemSceneControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                         Effect::EffectItem& item);
  ~EffectItemSceneControl() override;
  void updateValue() override;
  void chooseScene(int id);

  std::unique_ptr<Control::TextButtonControl> label;
  std::unique_ptr<Control::TextControl> value;
};

// The scenes a scene menu offers: in display order, without the root scene and the current one.
std::vector<std::pair<int, std::wstring>> offeredScenes();

} // namespace Component
