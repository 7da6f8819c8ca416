/*
 * Carries the window's two swatch colours into and out of undo records. pushColorSetting gives the
 * undo service an item on the shared handle; capture reads both colours from the attached window,
 * restore writes them back, and commit compares two captures exactly, channel by channel,
 * returning false when neither colour differs.
 */
#include "Component/ColorSetting/ColorSetting.h"

#include "Component/ColorSetting/EffectColorSettingComponent.h"
#include "Edit/UpdateSection.h"
#include "Undo/UndoItemTemplate.h"
#include "Undo/UndoService.h"

namespace Component {
namespace {

bool sameColor(const Media::ColorF& a, const Media::ColorF& b)
{
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

const std::shared_ptr<ColorSetting>& ColorSetting::shared()
{
  static const std::shared_ptr<ColorSetting> setting = std::make_shared<ColorSetting>();
  return setting;
}

void ColorSettingUndoUpdate::capture(const ColorSetting& setting)
{
  if (!setting.window)
    return;
  current = setting.window->currentColor;
  previous = setting.window->previousColor;
}

void ColorSettingUndoUpdate::restore(const std::shared_ptr<ColorSetting>& setting, Edit::UpdateSection& section) const
{
  section.refreshSettingValues = true;
  section.refreshColorSetting = true;
  // The refresh flags are raised before this test, so the section gets them even with no window
  // attached.
  if (!setting || !setting->window)
    return;
  setting->window->previousColor = previous;
  setting->window->setCurrentColor(current);
}

bool ColorSettingUndoUpdate::commit(ColorSettingUndoUpdate& before, ColorSettingUndoUpdate& after)
{
  return !sameColor(before.current, after.current) || !sameColor(before.previous, after.previous);
}

void pushColorSetting()
{
  // Without an undo service nothing is recorded and the colours stay as they are.
  if (Undo::UndoService* undo = Undo::UndoService::Get())
    undo->pushItem(
        std::make_unique<Undo::UndoItemTemplate<ColorSetting, ColorSettingUndoUpdate>>(ColorSetting::shared()));
}

} // namespace Component
