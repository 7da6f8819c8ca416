#pragma once
// The image view of the preview: paints the frame into its image rectangle, then the handles.
#include <QImage>

#include "Anchor/AnchorControl.h"
#include "Event/EventInstance.h"

namespace Component {

class PreviewControl;

class PreviewVideoControl : public Anchor::AnchorControl, public Event::EventInstance {
public:
  PreviewVideoControl(PreviewControl* area, int x, int y, int w, int h);

  void procPaint() override;
  // The frame scaled for the screen: area-averaged below half size, bilinear to full size,
  // nearest at full size and above. Cached for the last frame and size.
  const QImage& scaledFrame(const QImage& frame, int width, int height, bool nearest);

protected:
  void repaint() override { procPaint(); }

private:
  PreviewControl* area_;
  QImage cachedSource_;
  const uchar* cachedKey_ = nullptr;
  QImage cached_;
  int cachedW_ = 0, cachedH_ = 0;
};

} // namespace Component
