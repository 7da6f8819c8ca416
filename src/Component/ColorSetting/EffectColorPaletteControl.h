#pragma once
// The palette grid of the colour setting window: the 64 colours of one palette in 8 by 8 cells.
// A click takes a cell's colour; the cell menu stores, copies, pastes and names cells; the
// palette menu switches, creates and renames palettes. Cell edits save the palette file at once
// and have no undo.
#include <memory>
#include <string>

#include "Component/ColorSetting/PlacedControl.h"
#include "Resource/TextFormat.h"

namespace Effect {
class Palette;
class PaletteManager;
} // namespace Effect

namespace Component {

class EffectColorPaletteControl : public PlacedControl, public Resource::FontResource {
public:
  EffectColorPaletteControl(Window::ControlContainer* container, EffectColorSettingComponent* owner);
  ~EffectColorPaletteControl() override;

  void procMouseMove(int x, int y) override;
  void procLButtonDown(int x, int y) override;
  void procMouseLeave() override;
  void procContextMenu(int x, int y) override;
  void procMouseHover() override;
  void procPaint() override;

  // The palette of that full name, else the first registered one; "SelectPalette" follows.
  void setPalette(const std::wstring& fullName);
  void selectPalette();
  void createPalette();
  void renamePalette();
  void setPresetName(int cell);
  // The cell under a point of a W by H grid.
  static int cellAt(int x, int y, int width, int height);
  // The tooltip of a cell.
  std::wstring cellText(int cell) const;

  // The cell menu's commands.
  void storeCurrentColor(int cell);
  void copyColor(int cell);
  void pasteColor(int cell);
  void clearPresetName(int cell);

  std::shared_ptr<Effect::Palette> palette;
  int hoverCell = -1;
  bool menuOpen = false;

private:
  static Effect::PaletteManager* manager();
  // Saves the palette and rebuilds the preset colours.
  void savedCellChange();
};

} // namespace Component
