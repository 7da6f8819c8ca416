/*
 * Lays out and drives the strip above the effect blocks: a section gauge on the left and two
 * buttons on the right. It keeps no copy of the object; target and current section are read from
 * the owning window whenever they are needed. The window calls update after a change of target or
 * an edit, which passes the object's range to the gauge and switches the buttons. The gauge calls
 * back through its Host interface for the view mode, the section, cursor moves and the menu.
 * Section commands run through the window's function members, while even spacing is done here as
 * an undoable edit.
 */
#include "Component/Setting/SettingHeader.h"

#include "Component/Setting/SettingComponent.h"
#include "Control/PaintFrame.h"
#include "Control/SliderSetting.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/Preset/EffectPresetManager.h"
#include "Menu/MenuDefineBase.h"
#include "System/Log.h"
#include "Undo/UndoService.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBrushList.h"

namespace Component {

SettingHeader::SettingHeader(Window::ControlContainer* container, SettingComponent& w, int c)
    : WindowControlRenderTarget(container, 0, 0, 0, c), window(w)
{
  takesWheel = true;
  takesContextMenu = true;
  // Sizes follow from the height. For 40, d is 10 and e is 20: the gauge ends 50 before the right
  // edge, and the button row fills those 50 with a margin of 10 above and below. The buttons start
  // at 0 and 25, which leaves 5 free at the right.
  const int d = c / 4, e = c / 2;
  gauge = std::make_unique<Control::SettingHeaderGaugeControl>(this, 0, 0, -d - 2 * e, 0, *this);
  buttonRow = std::make_unique<Control::LayoutControl>(this, -d - 2 * e, d, 0, -d);
  presetButton = std::make_unique<Control::IconButtonControl>(buttonRow.get(), 0, 0, e, 0);
  presetButton->icon = &Media::iconList;
  presetButton->toolTip = L"プリセットを適用";
  filterButton = std::make_unique<Control::IconButtonControl>(buttonRow.get(), e + d / 2, 0, e, 0);
  filterButton->icon = &Media::iconPlus;
  filterButton->toolTip = L"フィルタ効果を追加";
  // Both start disabled and must change together, because update looks at presetButton alone to
  // decide whether to switch them.
  presetButton->enabled = filterButton->enabled = false;
  presetButton->onClick = [this](Control::ButtonControl*) {
    if (window.target && !window.target->chain.empty())
      Effect::EffectPresetManager::showPresetMenu(window.target, window.target->chain.front(), true);
  };
  filterButton->onClick = [this](Control::ButtonControl*) {
    if (!window.target)
      return;
    Window::PopupMenu menu;
    Menu::MenuDefineBase::insertEffectMenu(menu, window.target, 201, window.mediaKind(), nullptr);
    menu.show();
  };
}

SettingHeader::~SettingHeader()
{
  // The buttons live in buttonRow, so they go before it.
  filterButton.reset();
  presetButton.reset();
  buttonRow.reset();
  gauge.reset();
}

int SettingHeader::sectionViewMode() const { return Control::SliderSetting::get().SectionViewMode; }
int SettingHeader::currentSection() const { return window.currentSection; }

void SettingHeader::setCursorFrame(int frame)
{
  if (Edit::EditService* edit = Edit::EditService::Get())
    edit->setCursorFrame(frame);
}

void SettingHeader::update()
{
  const auto& target = window.target;
  // endFrame belongs to the object, hence the 1: frames 100 to 199 make a length of 100.
  if (target)
    gauge->setObject(target, target->startFrame, target->endFrame - target->startFrame + 1);
  else
    gauge->setObject(nullptr, 0, 0);
  gauge->procPaint();
  const bool on = target != nullptr;
  if (presetButton->enabled != on) {
    presetButton->enabled = filterButton->enabled = on;
    presetButton->procPaint();
    filterButton->procPaint();
  }
}

void SettingHeader::procMouseWheel(int, int, int delta)
{
  const auto& target = window.target;
  Edit::EditService* edit = Edit::EditService::Get();
  if (!target || !edit || !edit->getCurrentScene())
    return;
  const int cursor = edit->getCurrentScene()->cursorFrame;
  // A wheel delta of 0 or less steps forward. The result is clamped to the object, so with a range
  // of 100 to 199 a cursor at 250 jumps to 199, and one already at 199 stays without a call to the
  // edit service.
  int frame = delta <= 0 ? cursor + 1 : cursor - 1;
  if (frame > target->endFrame)
    frame = target->endFrame;
  if (frame < target->startFrame)
    frame = target->startFrame;
  if (frame != cursor)
    edit->setCursorFrame(frame);
}

void SettingHeader::procContextMenu(int, int) { gauge->showMenu(); }

void SettingHeader::fillMenu(Window::BaseMenu& menu, int hoveredSection)
{
  // The handlers hold their own shared pointer and the frame and section read now, so they act on
  // what the menu was opened for even if the focus changes meanwhile.
  auto target = window.target;
  if (target) {
    const int cursor = gauge->cursor;
    const int f = target->getSectionIndex(cursor);
    const int m = target->getSectionStart(f), ls = target->getSectionLength(f);
    const int n = int(target->sections.size());
    auto add = menu.insertItem(L"カーソル位置に中間点を追加", [this, target, cursor] {
      if (window.createSection)
        window.createSection(target, cursor);
    });
    // A new mid-point must fall strictly inside the section. If it starts at 130 and is 30 long,
    // frames 131 to 159 qualify; 130 is already a boundary.
    add.setEnabled(window.createSection && 0 < cursor - m && cursor - m < ls);
    // Sections 1 to n begin at a mid-point, and those can be deleted. The window's index can also
    // be 0 or n + 1, the two ends of the object, where there is none to remove.
    const int current = window.currentSection;
    menu.insertItem(L"中間点を削除",
                    [this, target, current] {
                      if (window.deleteSection)
                        window.deleteSection(target, current);
                    })
        .setEnabled(window.deleteSection && current >= 1 && current <= n);
    menu.insertSeparator();
    menu.insertItem(L"中間点を均等配置", [target] { changeSectionSpaceEvenly(target); }).setEnabled(n + 1 >= 2);
    // View mode 2 works on the window's current section, the other modes on the one under the
    // mouse, with -1 for none.
    const int selected = sectionViewMode() == 2 ? current : hoveredSection;
    menu.insertItem(L"選択区間の長さを変更",
                    [this, target, selected] {
                      if (window.changeSectionLength)
                        window.changeSectionLength(target, selected);
                    })
        .setEnabled(window.changeSectionLength && selected != -1);
    menu.insertSeparator();
  }
  window.appendOptionMenu(menu);
}

void SettingHeader::changeSectionSpaceEvenly(const std::shared_ptr<Edit::Object>& object)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!object || !edit)
    return;
  System::Log::info("Edit::EditCommand::changeSectionSpaceEvenly", "change section space evenly");
  Edit::UpdateSection section(*edit);
  section.notifyObjectEdited = true;
  section.editedObject = object;
  section.updateLayers = true;
  // This makes the window discard its section count and work out the current section again, as the
  // boundaries move under an unmoved cursor.
  section.resetSettingSection = true;
  section.refreshTimeSetting = true;
  section.beginUndoStep();
  // Pushed before the loop overwrites the positions, so that the record can hold the old ones.
  if (Undo::UndoService* undo = edit->getUndoService())
    undo->pushObjectUpdate(object);
  const int n = int(object->sections.size());
  // A 64-bit length keeps the product below from overflowing. Positions count from the object's
  // start and round down: length 100 with two mid-points gives 33 and 66. With no mid-points the
  // loop changes nothing.
  const long long length = object->endFrame - object->startFrame + 1;
  for (int k = 0; k < n; ++k)
    object->sections[size_t(k)] = int((k + 1) * length / (n + 1));
}

void SettingHeader::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f)
    return;
  // The background covers the whole strip, so it has to be drawn before the gauge and the buttons.
  render.fillRect(0, 0, float(f.w), float(f.h), brushes->get(Window::StyleBrushList::Grouping));
  gauge->procPaint();
  presetButton->procPaint();
  filterButton->procPaint();
}

} // namespace Component
