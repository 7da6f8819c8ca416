/*
 * Shows a palette as an 8 by 8 grid of colours and lets the user pick, store, copy, name and clear
 * its cells, and switch, create or rename palettes. The pointer position becomes hoverCell, which
 * painting, clicks, the tooltip and the cell menu all start from. A click hands the cell's colour
 * to the owner; menu actions change the shown palette and go through the palette manager to be
 * saved. The owner keeps the selected palette's name and the copied colour, and without a manager
 * the palette actions do nothing.
 */
#include "Component/ColorSetting/EffectColorPaletteControl.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "Component/ColorSetting/EffectColorPreviewControl.h"
#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Control/PaintFrame.h"
#include "Dialog/DialogItem.h"
#include "Dialog/InputDialogs.h"
#include "Dialog/MessageBox.h"
#include "Dialog/ToolTip.h"
#include "Edit/EditService.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectService.h"
#include "Effect/Preset/Palette.h"
#include "Effect/Preset/PaletteManager.h"
#include "Menu/MenuDefineBase.h"
#include "System/File.h"
#include "System/Log.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBrushList.h"
#include "Window/Translate.h"

namespace Component {
namespace {

// Joins group and name with a dot, as in "Group.Name"; with no group the name stands alone. It is
// the counterpart of splitPaletteName.
std::wstring fullName(const std::wstring& name, const std::wstring& label)
{
  return label.empty() ? name : label + L"." + name;
}

// The opacity comes from the alpha argument; the colour's own alpha is ignored. Channels are
// clamped because QColor::fromRgbF expects 0 to 1.
Media::Brush solid(const Media::ColorF& c, float alpha = 1.0f)
{
  Media::Brush b;
  b.color =
      QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), alpha);
  return b;
}

std::vector<QPointF> rectPath(float l, float t, float r, float b)
{
  return {QPointF(l, t), QPointF(r, t), QPointF(r, b), QPointF(l, b)};
}

} // namespace

EffectColorPaletteControl::EffectColorPaletteControl(Window::ControlContainer* c, EffectColorSettingComponent* o)
    : PlacedControl(c, o)
{
  takesContextMenu = true;
}

EffectColorPaletteControl::~EffectColorPaletteControl() = default;

Effect::PaletteManager* EffectColorPaletteControl::manager()
{
  Effect::EffectService* effects = Effect::EffectService::Get();
  return effects ? &effects->getPaletteManager() : nullptr;
}

int EffectColorPaletteControl::cellAt(int x, int y, int width, int height)
{
  if (width <= 0 || height <= 0)
    return -1;
  // Points outside the control fall into the nearest edge cell, so -1 means the control has no
  // area. In a 200 by 100 control, point 150, 20 is column 6, row 1, which is cell 14.
  const int c = std::clamp(x * 8 / width, 0, 7), r = std::clamp(y * 8 / height, 0, 7);
  return 8 * r + c;
}

void EffectColorPaletteControl::setPalette(const std::wstring& name)
{
  Effect::PaletteManager* m = manager();
  if (!m)
    return;
  std::shared_ptr<Effect::Palette> found = m->findPalette(name);
  // An unknown name falls back to the first palette in the list. The owner is then given the name
  // of the palette really shown, not the one asked for; with an empty list the palette becomes
  // null and the owner's name stays.
  if (!found) {
    const auto list = m->getPaletteList();
    if (!list.empty())
      found = list.front().palette;
  }
  palette = found;
  if (palette)
    owner->SelectPalette = palette->name;
}

void EffectColorPaletteControl::procMouseMove(int x, int y)
{
  const int cell = cellAt(x, y, full.width, full.height);
  if (cell == hoverCell)
    return;
  hoverCell = cell;
  procPaint();
  trackMouseLeave();
}

void EffectColorPaletteControl::procMouseLeave()
{
  // With the menu open the pointer leaves the grid, but the cell it acts on stays highlighted;
  // closing the menu clears it.
  if (menuOpen)
    return;
  hoverCell = -1;
  procPaint();
}

void EffectColorPaletteControl::procLButtonDown(int x, int y)
{
  // Brings hoverCell up to the press point first, as a press may come without a move. A palette
  // may hold fewer than 64 colours, so the cell is checked against its size.
  procMouseMove(x, y);
  if (hoverCell < 0 || !palette || size_t(hoverCell) >= palette->colors.size())
    return;
  Media::ColorF c = palette->colors[size_t(hoverCell)].color;
  c.a = 1.0f;
  owner->setCurrentColor(c);
  owner->applyColor();
}

// Builds the tooltip: a line with the preset name when the cell has one, the palette with its
// group in brackets, then the three channels as bytes. A cell outside the palette gives an empty
// text.
std::wstring EffectColorPaletteControl::cellText(int cell) const
{
  if (!palette || cell < 0 || size_t(cell) >= palette->colors.size())
    return {};
  const Effect::PaletteColor& slot = palette->colors[size_t(cell)];
  auto tr = [](const wchar_t* t) { return Window::translate("Message", t); };
  std::wstring text;
  if (!slot.name.empty())
    text += tr(L"プリセット名") + L" : " + slot.name + L"\n";
  const auto [name, group] = Effect::PaletteManager::splitPaletteName(palette->name);
  text += tr(L"パレット") + L" : " + name;
  if (!group.empty())
    text += L" (" + group + L")";
  const Media::RGB8 b = Media::colorToRGB8(slot.color);
  text += L"\nR : " + std::to_wstring(b.r) + L"\nG : " + std::to_wstring(b.g) + L"\nB : " + std::to_wstring(b.b);
  return text;
}

void EffectColorPaletteControl::procMouseHover()
{
  if (hoverCell >= 0)
    Dialog::showToolTipAtCursor(cellText(hoverCell), -1);
}

// Common end of the edits that change a cell's colour. The palette is saved first, then the preset
// colours are reloaded inside an update section, which marks objects as edited since they may use
// a preset whose colour just changed. With no edit service the reload runs alone.
void EffectColorPaletteControl::savedCellChange()
{
  Effect::PaletteManager* m = manager();
  if (!m || !palette)
    return;
  m->savePalette(*palette);
  if (Edit::EditService* edit = Edit::EditService::Get()) {
    Edit::UpdateSection section(*edit);
    section.notifyObjectEdited = true;
    section.refreshTimeSetting = true;
    m->reloadPresetColor();
  } else {
    m->reloadPresetColor();
  }
  procPaint();
}

// The palette must be set and cell must be a valid index in it; neither is checked here.
void EffectColorPaletteControl::storeCurrentColor(int cell)
{
  palette->colors[size_t(cell)].color = owner->currentColor;
  savedCellChange();
}

// The copy is kept in the owner, so it can be pasted after switching to another palette.
void EffectColorPaletteControl::copyColor(int cell) { owner->copiedColor = palette->colors[size_t(cell)].color; }

void EffectColorPaletteControl::pasteColor(int cell)
{
  palette->colors[size_t(cell)].color = owner->copiedColor;
  savedCellChange();
}

void EffectColorPaletteControl::clearPresetName(int cell)
{
  // An empty optional takes the name off the cell, while setPresetName passes a text to the same
  // call.
  if (Effect::PaletteManager* m = manager())
    m->setColorName(*palette, cell, std::nullopt);
  procPaint();
}

void EffectColorPaletteControl::procContextMenu(int, int)
{
  // With no cell or palette to act on, the window's own menu opens instead.
  if (hoverCell < 0 || !palette) {
    owner->procContextMenu(0, 0);
    return;
  }
  // Closing the menu resets hoverCell, so each action captures its own copy of the index.
  const int cell = hoverCell;
  const bool named = !palette->colors[size_t(cell)].name.empty();
  // Set before the menu shows, so that procMouseLeave keeps the cell highlighted; the callback
  // given to show clears it again.
  menuOpen = true;
  Window::PopupMenu menu;
  menu.insertItem(L"現在の色を登録", [this, cell] { storeCurrentColor(cell); });
  menu.insertSeparator();
  menu.insertItem(L"コピー", [this, cell] { copyColor(cell); });
  menu.insertItem(L"貼り付け", [this, cell] { pasteColor(cell); });
  menu.insertSeparator();
  menu.insertItem(L"プリセット名を設定", [this, cell] {
    setPresetName(cell);
    procPaint();
  });
  menu.insertItem(L"プリセット名を解除", [this, cell] { clearPresetName(cell); }).setEnabled(named);
  menu.show([this] {
    menuOpen = false;
    hoverCell = -1;
    procPaint();
  });
}

void EffectColorPaletteControl::selectPalette()
{
  Effect::PaletteManager* m = manager();
  if (!m)
    return;
  Window::PopupMenu menu;
  // Remembers the submenus made so far, so palettes of one group share a submenu.
  Menu::MenuDefineBase::CategoryMap map;
  for (const auto& entry : m->getPaletteList()) {
    // The full name, group included, identifies the palette; the menu item shows the short one.
    // The action captures this string by value because it runs after the loop has moved on.
    const std::wstring name = entry.palette->name;
    Window::BaseMenu& sub = Menu::MenuDefineBase::getCategoryMenu(entry.group, menu, map);
    const bool current = name == owner->SelectPalette;
    sub.insertItem(entry.name,
                   [this, name] {
                     System::Log::infoWide("Component::EffectColorPaletteControl::selectPalette",
                                           L"change palette : %ls", name.c_str());
                     setPalette(name);
                     procPaint();
                   })
        .setRadioType()
        .setChecked(current);
    if (current && &sub != &menu) {
      // the path to the shown palette is marked too
      if (QAction* a = sub.menu->menuAction()) {
        a->setCheckable(true);
        a->setChecked(true);
      }
    }
  }
  menu.insertSeparator();
  menu.insertItem(L"新しいパレットを作成", [this] {
    createPalette();
    procPaint();
  });
  menu.insertItem(L"パレット名を変更", [this] {
    renamePalette();
    procPaint();
  });
  menu.show();
}

// Makes a palette from the shown one's colours and switches to it. Cancelling the dialog leaves
// everything as it was.
void EffectColorPaletteControl::createPalette()
{
  Effect::PaletteManager* m = manager();
  if (!m || !palette)
    return;
  // Declared outside the loop, so a refused overwrite reopens the dialog with the text already
  // entered.
  std::wstring name, label;
  for (;;) {
    Dialog::InputNameLabelDialog dialog(Dialog::translateDialog(L"パレットを作成 - 色設定"));
    if (!dialog.show(name, label, m->getPaletteGroupList()))
      return;
    const std::wstring path = Effect::PaletteManager::palettePath(fullName(name, label));
    // This overload of exists reports failure through the error code instead of throwing; a path
    // that cannot be checked counts as absent.
    std::error_code error;
    if (std::filesystem::exists(System::File::nativePath(path), error) &&
        !Dialog::showConfirm(L"同名のパレットが存在しています\n上書きしますか？"))
      continue;
    break;
  }
  const std::wstring full = fullName(name, label);
  System::Log::infoWide("Component::EffectColorPaletteControl::createPalette", L"create palette : %ls", full.c_str());
  // A copy, so clearing the preset names below leaves the shown palette's names alone. The new
  // palette takes over colours without names.
  std::vector<Effect::PaletteColor> colors = palette->colors;
  for (auto& slot : colors)
    slot.name.clear();
  const Effect::Palette made(full, std::move(colors));
  m->savePalette(made);
  if (Edit::EditService* edit = Edit::EditService::Get()) {
    Edit::UpdateSection section(*edit);
    section.notifyObjectEdited = true;
    section.refreshTimeSetting = true;
    m->reloadPalette();
  } else {
    m->reloadPalette();
  }
  // Must follow the reload: setPalette looks the name up in the manager and would show the first
  // palette if it were not listed yet.
  setPalette(full);
}

void EffectColorPaletteControl::renamePalette()
{
  Effect::PaletteManager* m = manager();
  if (!m || !palette)
    return;
  // Fills the dialog with the present name and group, so either can be changed alone.
  auto [name, label] = Effect::PaletteManager::splitPaletteName(palette->name);
  std::wstring full;
  for (;;) {
    Dialog::InputNameLabelDialog dialog(Dialog::translateDialog(L"パレット名を変更"));
    if (!dialog.show(name, label, m->getPaletteGroupList()))
      return;
    full = fullName(name, label);
    // Another palette's file of the new name, also one that differs only in case, is replaced
    // only when the user says so.
    if (Effect::PaletteManager::renameConflict(palette->name, full) ==
            Effect::PaletteManager::RenameConflict::Overwrite &&
        !Dialog::showConfirm(L"同名のパレットが存在しています\n上書きしますか？"))
      continue;
    break;
  }
  System::Log::infoWide("Component::EffectColorPaletteControl::renamePalette", L"rename palette : %ls", full.c_str());
  const std::shared_ptr<Effect::Palette> shown = palette; // kept while the manager reloads
  m->renamePalette(*shown, full);
  // Looks the palette up under its new name and updates the owner's selection; if the manager does
  // not have that name, the first palette is shown.
  setPalette(full);
}

// Gives a cell a preset name and that preset a label. The dialog starts from the cell's present
// name and, if a preset of that name is known, its label.
void EffectColorPaletteControl::setPresetName(int cell)
{
  Effect::PaletteManager* m = manager();
  if (!m || !palette || cell < 0 || size_t(cell) >= palette->colors.size())
    return;
  const std::wstring current = palette->colors[size_t(cell)].name;
  std::wstring name = current, label;
  if (const Effect::PresetColorDefine* define = m->findPresetColor(name))
    label = define->label;
  for (;;) {
    Dialog::InputNameLabelFolderDialog dialog(Dialog::translateDialog(L"プリセット名を設定 - 色設定"));
    if (!dialog.show(L"プリセット名", name, label, m->getPresetColorSelection()))
      return;
    // Keeping the cell's own name needs no question, so changing just the label goes straight
    // through. Another name that already belongs to a preset must be confirmed, or the dialog
    // comes back.
    if (name != current && m->findPresetColor(name) &&
        !Dialog::showConfirm(L"同名のプリセットが存在しています\n変更しますか？", true))
      continue;
    break;
  }
  const std::shared_ptr<Effect::Palette> shown = palette;
  m->setColorName(*shown, cell, name);
  // Looked up anew after the name is set, as the name may differ from the one found at the top.
  // The label is written when it differs from the preset's.
  if (Effect::PresetColorDefine* define = m->findPresetColor(name); define && define->label != label)
    define->label = label;
}

void EffectColorPaletteControl::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f || !brushes)
    return;
  const int w = f.w, h = f.h;
  render.fillBackground(brushes->get(Window::StyleBrushList::Grouping));
  if (w <= 15 || h <= 15 || !palette)
    return;
  Resource::TextFormat& format = (*fontList)[Resource::TextFormatList::ControlSmall];
  const float lineHeight = format.getLineHeight();
  // Names are written when a cell is taller than two text lines. A line height of 12.3 rounds up
  // to 25 for two, so h / 8 must be at least 26 and the control 208 high. In lower cells a named
  // colour gets an outline instead.
  const bool names = std::ceil(2 * lineHeight) < float(h / 8);
  for (int cell = 0; cell < 64 && size_t(cell) < palette->colors.size(); ++cell) {
    const int c = cell % 8, r = cell / 8;
    // Multiplying before dividing spreads the leftover pixels over the grid: a width of 203 puts
    // the first edges at 0, 25, 50 and 76. One cell's end is the next one's start, and fills begin
    // a pixel later, which leaves a thin line of background between them.
    const int x0 = c * w / 8, x1 = (c + 1) * w / 8, y0 = r * h / 8, y1 = (r + 1) * h / 8;
    const Effect::PaletteColor& slot = palette->colors[size_t(cell)];
    render.fillRect(float(x0 + 1), float(y0 + 1), float(x1), float(y1), solid(slot.color));
    if (!slot.name.empty()) {
      if (names) {
        const int th = int(std::ceil(lineHeight));
        // A half-transparent black strip keeps the text readable on a light colour.
        render.fillRect(float(x0 + 1), float(y1 - th - 1), float(x1), float(y1), solid({0, 0, 0, 1}, 128.0f / 255.0f));
        render.drawText(slot.name, format.font(), brushes->get(Window::StyleBrushList::Text), x0 + 2, y1 - th - 1,
                        x1 - x0 - 2, th + 1);
      } else {
        // The outline's grey is derived from the cell's own colour, so that it stands out against
        // it.
        const float g = EffectColorPreviewControl::contrastGrey(slot.color);
        render.drawPath(rectPath(float(x0) + 2.5f, float(y0) + 2.5f, float(x1) - 1.5f, float(y1) - 1.5f),
                        solid({g, g, g, 1}), 1.75f);
      }
    }
    // Drawn after the fill and the name so that neither covers it; the narrower stroke on top
    // leaves the edge colour as a rim.
    if (cell == hoverCell) {
      const auto path = rectPath(float(x0 + 2), float(y0 + 2), float(x1 - 1), float(y1 - 1));
      render.drawPath(path, brushes->get(Window::StyleBrushList::AnchorEdge), 3);
      render.drawPath(path, brushes->get(Window::StyleBrushList::AnchorHover), 2);
    }
  }
}

} // namespace Component
