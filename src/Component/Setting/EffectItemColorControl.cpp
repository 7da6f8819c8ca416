/*
 * Edits a colour item by typed digits, a preset, a screen pick or the colour setting window.
 * Presets and picks go through applyColor, which makes one undo step per choice. Typing instead
 * opens a gesture, writes each complete text through typed, and commits when the input ends.
 * updateValue brings all widgets back in line with the item, and the picking flag makes it show a
 * prompt in place of the decimal bytes.
 */
#include "Component/Setting/EffectItemColorControl.h"

#include <cwctype>

#include "Component/Setting/EffectSetting.h"
#include "Effect/Preset/PresetColorDefine.h"
#include "Media/Draw/Color.h"
#include "Menu/MenuDefineBase.h"
#include "System/Text.h"
#include "Window/PopupMenu.h"
#include "Window/Style.h"
#include "Window/StyleBitmapList.h"
#include "Window/Translate.h"
#include "Window/WindowMouseService.h"

namespace Component {

std::wstring EffectItemColorControl::hexText(const Effect::EffectItemColor& item)
{
  if (item.none)
    return {};
  return System::formatText(L"%02x%02x%02x", item.red, item.green, item.blue);
}

std::wstring EffectItemColorControl::infoText(const Effect::EffectItemColor& item)
{
  if (item.none)
    return {};
  return System::formatText(L"%d,%d,%d", item.red, item.green, item.blue);
}

bool EffectItemColorControl::parseHex(const std::wstring& text, uint8_t& red, uint8_t& green, uint8_t& blue)
{
  std::wstring t = text;
  System::trimSpaces(t);
  // The length is checked after trimming, so " ff8000 " passes while "fff" and "#ff8000" fail.
  if (t.size() != 6)
    return false;
  unsigned v[3] = {};
  for (size_t i = 0; i < 6; ++i) {
    const wchar_t c = t[i];
    unsigned d;
    if (c >= L'0' && c <= L'9')
      d = unsigned(c - L'0');
    else if (c >= L'a' && c <= L'f')
      d = unsigned(c - L'a' + 10);
    else if (c >= L'A' && c <= L'F')
      d = unsigned(c - L'A' + 10);
    else
      return false;
    // Two digits fill one byte, as i / 2 gives 0, 0, 1, 1, 2, 2. For "ff8000" the first pair gives
    // 15 * 16 + 15 = 255, the second 8 * 16 + 0 = 128 and the third 0.
    v[i / 2] = v[i / 2] * 16 + d;
  }
  // The outputs are written only once all digits have passed, so a failed parse leaves the
  // caller's values alone.
  red = uint8_t(v[0]);
  green = uint8_t(v[1]);
  blue = uint8_t(v[2]);
  return true;
}

float EffectItemColorControl::outlineGrey(const Effect::EffectItemColor& item)
{
  if (item.none)
    return 0.66f;
  // The outline is moved away from the colour's brightness to stay visible. Black has l = 0 and
  // gets 0.66, white has l = 1 and gets 0.34, and pure red has l = 0.299, whose 0.959 is clamped
  // to 0.8.
  const float l = 0.299f * item.red / 255.0f + 0.587f * item.green / 255.0f + 0.114f * item.blue / 255.0f;
  const float g = l < 0.5f ? l + 0.66f : l - 0.66f;
  return std::clamp(g, 0.2f, 0.8f);
}

EffectItemColorControl::EffectItemColorControl(Window::ControlContainer* parent,
                                               const std::shared_ptr<Effect::EffectBase>* e, Effect::EffectItem& it)
    : EffectItemControl(parent, e, it, rowHeight())
{
  const int s = Window::Style::settingItemHeight;
  label = std::make_unique<Control::TextIconButtonControl>(inner.get(), headerWidth, item->getShownName());
  label->onClick = [this](Control::ButtonControl*) { showPresetMenu(); };
  if (bitmaps)
    label->iconBitmap = &bitmaps->get(Window::StyleBitmapList::ColorCircles);
  label->iconToolTip = L"色を編集";
  // openColorSetting is shared by all rows and read here once, so it must be set before a row is
  // built for the icon to be enabled.
  label->iconControl->enabled = bool(openColorSetting);
  label->onIconClick = [this](Control::TextIconButtonControl*) {
    if (openColorSetting)
      openColorSetting(*this);
  };
  label->procMove();
  int x = headerWidth + marginWidth;
  hex = std::make_unique<Control::ButtonInputControl>(inner.get(), x, headerWidth);
  hex->pattern = Control::ButtonInputControl::kHexColorPattern;
  hex->edit->filter = L"[0-9a-fA-F]";
  // Only this kind may be left empty, so only it shows a text for the unset state.
  if (item->kind == Effect::EffectItemKind::OptionalColor)
    hex->emptyText = Window::translate("Effect", L"未指定");
  if (EffectSetting::building())
    EffectSetting::joinFocusGroup(hex->edit.get());
  // The gesture records the matching effects of the other selected objects too, because typed
  // writes into them without recording anything itself.
  hex->onBeginChange = [this](Control::ButtonInputControl*) { beginGesture(true); };
  hex->onChange = [this](Control::ButtonInputControl*) { typed(); };
  hex->onEndChange = [this](Control::ButtonInputControl*) { endGesture(); };
  x += headerWidth + 2;
  pick = std::make_unique<Control::BitmapButtonControl>(inner.get(), x, 0, s, 0);
  if (bitmaps)
    pick->bitmap = &bitmaps->get(Window::StyleBitmapList::Pipette);
  pick->toolTip = L"画面上から色を取得";
  pick->onClick = [this](Control::ButtonControl*) { startPick(); };
  x += s + marginWidth;
  swatch = std::make_unique<Control::RectControl>(inner.get(), x, 0, s, 0);
  swatch->onPaint = [this](Control::RectControl* r) {
    const int w = r->full.width, h = r->full.height;
    const float g = outlineGrey(*item);
    Media::Brush outline;
    outline.color = QColor::fromRgbF(g, g, g, 1.0);
    // An unset item gets only the outline, with no fill.
    if (!item->none) {
      Media::Brush fill;
      fill.color = QColor(item->red, item->green, item->blue);
      r->render.fillRect(1, 1, float(w - 1), float(h - 1), fill);
    }
    r->render.drawRect(0, 0, w, h, outline, 1);
  };
  x += s + marginWidth;
  info = std::make_unique<Control::TextControl>(inner.get(), x, 0, 0, 0, L"", 0);
  updateValue();
}

EffectItemColorControl::~EffectItemColorControl()
{
  // The mouse service must not keep a pointer to a destroyed row. The field is cleared only if it
  // still names this row, so another row's pick goes on.
  if (picking && mouse && mouse->pickObject == this)
    mouse->pickObject = nullptr;
  info.reset();
  swatch.reset();
  pick.reset();
  hex.reset();
  label.reset();
}

void EffectItemColorControl::updateValue()
{
  hex->setText(hexText(*item), true, false);
  info->text = picking ? Window::translate("Message", L"マウスクリックで色を取得") : infoText(*item);
  hex->procPaint();
  swatch->procPaint();
  info->procPaint();
}

void EffectItemColorControl::applyColor(uint8_t red, uint8_t green, uint8_t blue)
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  Edit::UpdateSection section(*edit);
  // These flags ask for a refresh of the setting values and the colour setting, which show the
  // same colour.
  section.refreshSettingValues = true;
  section.refreshColorSetting = true;
  applyValue(section, [=](Effect::EffectItemColor& c) {
    c.red = red;
    c.green = green;
    c.blue = blue;
    c.none = 0;
  });
  updateValue();
}

void EffectItemColorControl::showPresetMenu()
{
  Window::PopupMenu menu;
  Menu::MenuDefineBase::insertPresetColorMenu(menu, [this](Effect::PresetColorDefine* preset) {
    const Media::RGB8 rgb = Media::colorToRGB8(preset->color);
    applyColor(rgb.r, rgb.g, rgb.b);
  });
  menu.show();
}

void EffectItemColorControl::typed()
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit)
    return;
  // This runs on each change while the user types, so incomplete text such as "ff8" is normal. It
  // writes nothing, and when the gesture ends updateValue puts the item's colour back into the
  // input.
  const std::wstring text = hex->valueText;
  uint8_t r = 0, g = 0, b = 0;
  // Empty text counts as a value only for an optional colour. For other kinds it fails parseHex
  // and is ignored.
  const bool unset = text.empty() && item->kind == Effect::EffectItemKind::OptionalColor;
  if (!unset && !parseHex(text, r, g, b))
    return; // nothing to write
  Edit::UpdateSection section(*edit);
  markEdited(section);
  section.refreshColorSetting = true;
  auto write = [=](Effect::EffectItemColor& c) {
    c.red = unset ? 0 : r;
    c.green = unset ? 0 : g;
    c.blue = unset ? 0 : b;
    c.none = unset ? 1 : 0;
  };
  write(*item);
  for (const Same& same : sameItems())
    write(*same.item);
  // The input itself is not refreshed, so the text being typed stays as the user left it.
  info->text = infoText(*item);
  swatch->procPaint();
  info->procPaint();
}

void EffectItemColorControl::startPick()
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!edit || !mouse)
    return;
  // The flag is set before updateValue so that the info text turns into the prompt.
  picking = true;
  mouse->startPickColor(this);
  // the item keeps its colour until a pixel is picked: a cancelled pick changes nothing
  updateValue();
}

void EffectItemColorControl::procPickColor(const unsigned char* rgb)
{
  // The flag is cleared first, or updateValue would show the prompt again. A null rgb writes no
  // colour, and the last updateValue brings the decimal bytes back.
  picking = false;
  if (rgb)
    applyColor(rgb[0], rgb[1], rgb[2]);
  updateValue();
}

} // namespace Component
