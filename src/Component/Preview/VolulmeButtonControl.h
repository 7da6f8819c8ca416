#pragma once
// The volume button of the player bar: a drag up or down changes the playback volume (the
// player's "Volume", 0..100), its menu offers the volume in steps of ten.
#include <cstdint>

#include "Component/Preview/SliderButtonControl.h"

namespace Component {

class VolulmeButtonControl : public SliderButtonControl {
public:
  VolulmeButtonControl(Window::WindowControl* parent, int x, int y, int w, int h);

  int getSliderValue() override;
  std::wstring getSliderText() override;
  void setSliderValue(int start, int offset) override;
  void procContextMenu(int x, int y) override;
  void procMouseRelease() override;

  // Sets "Volume" (clamped to 0..100) and the output's volume at once.
  static void setVolume(int volume);
  // The player's "Volume", 100 without a player.
  static int volume();
};

} // namespace Component
