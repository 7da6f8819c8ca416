#pragma once
// The colour circle: a hue ring with a saturation/value square inside, drawn from cached images
// (the ring depends only on the size and the top angle, the square on the hue), with markers.
// A drag on the ring sets the hue, a drag in the square saturation and value; a whole drag is
// one undo step of the window.
#include <QImage>

#include "Component/ColorSetting/PlacedControl.h"
#include "Media/Draw/Color.h"

namespace Component {

class EffectColorCircleControl : public PlacedControl {
public:
  enum Part { None = 0, Ring = 1, Square = 2 };

  // C: the image side (0: nothing shown or hit); R: the ring width; N: the square side;
  // O: the square's offset in the image; x0, y0: the image in the control.
  struct Geometry {
    int C = 0, R = 0, N = 0, O = 0, x0 = 0, y0 = 0;
  };
  static Geometry geometry(int width, int height);
  // The ring, C by C, premultiplied RGBA bytes, transparent outside; angle: the hue in degrees
  // shown at the top.
  static QImage renderRing(const Geometry& g, int angle);
  // The square, N by N: white to the full hue along the top, black along the bottom.
  static QImage renderSquare(const Geometry& g, float hue);
  // The part under a point of the control (a tie picks the square).
  static Part hitPart(const Geometry& g, int x, int y);
  // The colour a point of the control gives when dragging a part; false: nothing changes.
  static bool positionToHsv(const Geometry& g, Part part, int x, int y, int angle, Media::HSV& hsv);

  EffectColorCircleControl(Window::ControlContainer* container, EffectColorSettingComponent* owner);
  ~EffectColorCircleControl() override;

  void procMouseMove(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procKeyRelease() override;
  void procLButtonDown(int x, int y) override;
  void procMouseLeave() override;
  void procMouseRelease() override;
  void procPaint() override;
  void procMove() override;

  void updateImage();
  void applyPosition(int x, int y);
  void endDrag();
  // After the top angle changed.
  void markStale() { cachedAngle = -1; }

  Geometry g;
  QImage ring;
  QImage square;
  int cachedAngle = -1;
  float cachedHue = -1;
  int hoverPart = None;
  int dragPart = None;
  int pressX = 0, pressY = 0;
  int lastX = 0, lastY = 0;
};

} // namespace Component
