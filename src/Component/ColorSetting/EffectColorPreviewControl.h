#pragma once
// The swatch: the current colour, with the previous colour in the lower-right corner; a click
// on the corner swaps the two (one undo step that restores the item and both colours).
#include "Component/ColorSetting/PlacedControl.h"
#include "Media/Draw/Color.h"

namespace Component {

class EffectColorPreviewControl : public PlacedControl {
public:
  using PlacedControl::PlacedControl;

  void procMouseMove(int x, int y) override;
  void procLButtonDown(int x, int y) override;
  void procMouseLeave() override;
  void procPaint() override;
  void procMove() override;

  // The outline grey that stands out against a colour.
  static float contrastGrey(const Media::ColorF& color);
  // The corner click: swaps the colours unless their bytes are equal.
  void swapColors();

  int cornerX = 0, cornerY = 0;
  bool hover = false;
};

} // namespace Component
