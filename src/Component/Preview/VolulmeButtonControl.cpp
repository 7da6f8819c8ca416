/*
 * Connects the slider button to the playback volume. Drags from the base class and picks from the
 * context menu both end in setVolume, which updates the player and the audio output together. The
 * value is read back from the player each time, so the button keeps no copy of its own.
 */
#include "Component/Preview/VolulmeButtonControl.h"

#include <algorithm>

#include "Media/Audio/XAudio2Service.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "System/Text.h"
#include "Window/PopupMenu.h"
#include "Window/StyleBitmapList.h"
#include "Window/ToolTips.h"

namespace Component {

namespace {

Render::MoviePlayer* moviePlayer()
{
  Render::RenderService* render = Render::RenderService::Get();
  return render ? render->getPlayer() : nullptr;
}

} // namespace

VolulmeButtonControl::VolulmeButtonControl(Window::WindowControl* parent, int x, int y, int w, int h)
    : SliderButtonControl(parent, x, y, w, h)
{
  takesContextMenu = true;
  if (bitmaps)
    bitmap = &bitmaps->get(Window::StyleBitmapList::Speaker);
}

int VolulmeButtonControl::volume()
{
  const Render::MoviePlayer* player = moviePlayer();
  return player ? player->Volume : 100;
}

void VolulmeButtonControl::setVolume(int value)
{
  // Drag offsets have no limit of their own: a start of 95 with an offset of 20 asks for 115 and
  // is stored as 100.
  value = std::clamp(value, 0, 100);
  if (Render::MoviePlayer* player = moviePlayer())
    player->Volume = value;
  // Independent of the player: the output is set even when there is none to remember the value.
  if (Media::XAudio2Service* audio = Media::XAudio2Service::Get())
    audio->setVolume(value);
}

int VolulmeButtonControl::getSliderValue() { return volume(); }

// Reads the stored volume, so during a drag the tooltip shows the clamped value.
std::wstring VolulmeButtonControl::getSliderText() { return System::formatText(L"%d%%", volume()); }

void VolulmeButtonControl::setSliderValue(int start, int offset) { setVolume(start + offset); }

void VolulmeButtonControl::procContextMenu(int, int)
{
  Window::PopupMenu menu;
  const int current = volume();
  // Only an exact multiple of ten gets the radio mark; at a volume of 55 no item is marked.
  for (int v = 0; v <= 100; v += 10)
    menu.insertItem(System::formatText(L"%d%%", v), [v] { setVolume(v); }).setRadioType().setChecked(v == current);
  menu.show();
}

void VolulmeButtonControl::procMouseRelease()
{
  procPaint();
  // Ends the tooltip that the base class put up on press and drag.
  Window::ToolTips::hide();
}

} // namespace Component
