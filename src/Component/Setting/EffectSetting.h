#pragma once
// One block of the object setting window: a header row with the effect's name and buttons, then
// one row per item of the effect (an input and the output after it share one block, the
// output's rows first). The block carries the effect commands: its context menu and keys, the
// effect clipboard, reordering filters by dragging, resetting and saving defaults, and files
// dropped on its file items.
#include <memory>
#include <vector>

#include "Control/ButtonControl.h"
#include "Control/CheckButtonControl.h"
#include "Control/EditFocusGroup.h"
#include "Control/LayoutControl.h"
#include "Control/RectControl.h"
#include "Control/TextControl.h"
#include "Effect/EffectTypes.h"
#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Effect {
class EffectBase;
class EffectItem;
} // namespace Effect
namespace Edit {
class Object;
class UpdateSection;
} // namespace Edit

namespace Component {

class EffectItemBaseControl;
class SettingComponent;
class EffectSetting;

// Which block is pressed or has its menu open (one for the process), and the background every
// control of a block paints.
class EffectSettingSelect {
public:
  virtual ~EffectSettingSelect();
  static const Effect::EffectBase* selectedEffect() { return selected_; }
  void select(EffectSetting& self);
  void clearSelect();
  static void paintBackground(Window::WindowControlRenderTarget& control, const Effect::EffectBase* effect);

  bool selected = false;

private:
  static inline const Effect::EffectBase* selected_ = nullptr;
  static inline EffectSettingSelect* selectedBlock_ = nullptr;
};

class EffectSettingHeader : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  EffectSettingHeader(Window::WindowControl* parent, EffectSetting& block);
  ~EffectSettingHeader() override;
  void procLButtonDown(int x, int y) override;
  void procPaint() override;
  // Adds a button at the next place from the right edge.
  template <class Button>
  Button& addButton(std::unique_ptr<Button> button);
  int buttonPlace(int n) const;

  EffectSetting& block;
  std::unique_ptr<Control::IconButtonControl> fold;
  std::unique_ptr<Control::TextControl> title;
  std::unique_ptr<Control::LayoutControl> buttonRow;
  std::vector<std::unique_ptr<Control::ButtonControl>> buttons;
};

class EffectSetting : public Window::WindowControlRenderTarget, public EffectSettingSelect {
public:
  EffectSetting(SettingComponent& window, Window::ControlContainer* area, std::shared_ptr<Effect::EffectBase> effect,
                std::shared_ptr<Effect::EffectBase> secondEffect = {});
  ~EffectSetting() override;

  // The block whose rows are being built (their slider fields join its focus chain).
  static EffectSetting* building() { return building_; }
  // The focus chain of the block being built (one process-wide slot, emptied before and after).
  static std::shared_ptr<std::vector<Control::EditFocusGroup*>>& getFocusGroup();
  static void joinFocusGroup(Control::EditFocusGroup* member);

  void rebuildItemControls();
  void addItemControl(const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item);
  void addGroupLabel(const std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem* item);
  EffectItemBaseControl* findItemControl(const Effect::EffectItem* item) const;
  EffectItemBaseControl* findFileItemControl() const;
  void buildHeaderButtons();
  // Takes the rows out of input and drawing until they are deleted (not while a handler of one of
  // them may still run).
  void detach();
  // The rows, stacked: returns the height they reach.
  int layoutRows();
  bool isFirstBlock() const;

  void procMouseDrag(int dx, int dy) override;
  void procMouseCancel() override { procMouseRelease(); }
  void procLButtonDown(int x, int y) override;
  void procMouseRelease() override;
  bool procKeyDown(int key) override;
  void procContextMenu(int x, int y) override;
  bool procDragOver(int x, int y, Window::DropRecord& record) override;
  bool procDrop(int x, int y, Window::DropRecord& record) override;
  void procPaint() override;
  void procMove() override;

  // The effect clipboard of the window.
  void copyEffect();
  void copyAfterEffect();
  void copyFromThisBlock();
  void cutEffect();
  void cutAfterEffect();
  void pasteEffect(const Effect::EffectBase* reference);
  void setDefaultSetting();
  void foldAllEffects();
  void moveEffectUp(int y);
  void moveEffectDown(int y);
  // A section of a block command: the window rebuilt, the colour, text and time panels refreshed,
  // the target edited.
  static void markBlockEdit(Edit::UpdateSection& section, const std::shared_ptr<Edit::Object>& target);
  // Whether a filter of that media byte may be pasted into an object of that attribute.
  static bool pasteFits(int media, int attribute);
  // The clipping or camera switch of the target (the two exclude each other), one undo step.
  void setObjectFlag(bool clipping, bool on);
  // The enable (or lock) switch of the block's effect, one undo step.
  void setEffectFlag(bool lock, bool on);

  SettingComponent& window;
  std::shared_ptr<Effect::EffectBase> effect;
  std::shared_ptr<Effect::EffectBase> secondEffect;
  Window::ControlContainer items;
  std::unique_ptr<Control::LayoutControl> headerRow;
  std::unique_ptr<Control::RectControl> line;
  std::unique_ptr<EffectSettingHeader> header;
  std::vector<std::shared_ptr<EffectItemBaseControl>> itemControls;
  bool foldedGroup = false;
  bool reorderUndoOpen = false;
  int pressWindowY = 0;
  // The effect whose rows are being made (an input block makes rows of two effects).
  const std::shared_ptr<Effect::EffectBase>* buildingEffect = nullptr;

private:
  void moveEffect(bool up);
  static inline EffectSetting* building_ = nullptr;
};

} // namespace Component
