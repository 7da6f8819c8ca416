#pragma once
// One row of an effect block in the object setting window: the control of one effect item. The
// row keeps a pointer to its block's shared pointer of the effect (the block outlives its rows),
// lays its widgets out in an inner layout inside its own container, and can take a part of the
// row's width so that narrow rows share one line. Values are re-read from the item by updateValue.
#include <functional>
#include <memory>
#include <string>

#include "Control/LayoutControl.h"
#include "Window/WindowControl.h"

namespace Effect {
class EffectBase;
class EffectItem;
} // namespace Effect
namespace Edit {
class Object;
class Scene;
class UpdateSection;
} // namespace Edit

namespace Component {

class SettingComponent;

class EffectItemBaseControl : public Window::WindowControlRenderTarget {
public:
  EffectItemBaseControl(Window::ControlContainer* parent, const std::shared_ptr<Effect::EffectBase>* effect,
                        int height);
  ~EffectItemBaseControl() override;

  // "SettingItemHeight" + 2: the height of one row.
  static int rowHeight();

  void procLButtonDown(int x, int y) override;
  void procMouseEnter() override;
  void procMouseLeave() override;
  void procMouseHover() override;
  void procPaint() override;
  void procMove() override;
  void procPlace() override;

  virtual Effect::EffectItem* getItem() { return nullptr; }
  virtual void updateFile(const std::wstring& path);
  virtual void updateCurrentSection() {}
  virtual void updateValue() {}

  // The object being edited: the setting window's target.
  std::shared_ptr<Edit::Object> object() const;
  Edit::Scene* scene() const;
  // Marks a section as an edit of the target: object edited, time window refresh.
  void markEdited(Edit::UpdateSection& section) const;

  // Continuous edits (sliders, typed text): the undo step is opened at the begin with the effect
  // (and, with `others`, the same effects of the other selected objects) recorded, each change
  // writes in a section of its own, the end commits the step. A row destroyed during a gesture
  // commits what the gesture recorded.
  void beginGesture(bool others);
  void endGesture();
  bool gestureOpen() const { return gestureOpen_; }

  const std::shared_ptr<Effect::EffectBase>* effect;
  SettingComponent* window;
  int headerWidth;
  int marginWidth;
  Window::ControlContainer children;
  std::unique_ptr<Control::LayoutControl> inner;
  float shareStart = 0.0f, shareEnd = 1.0f;
  std::function<void()> clickCallback;
  std::function<void()> hoverCallback;

protected:
  // Takes the item's part of the row; the inner layout starts at the margin only at the left.
  void setShare(float start, float end);
  // Repaints the row now (background and widgets).
  void repaint();

private:
  bool gestureOpen_ = false;
};

} // namespace Component
