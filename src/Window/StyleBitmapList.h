#pragma once
// The 24 small style images (32 x 32 with alpha) of one program window, made on first use.
#include <QImage>
#include <array>

#include "Media/Draw/ComResource.h"

namespace Window {

class StyleBitmapList {
public:
  enum Entry {
    CameraGreen,
    CameraWhite,
    CameraGrey,
    ArrowUp,
    ArrowDown,
    Loop,
    Speaker,
    ZoomIn,
    Lock,
    LockOpen,
    Clipping,
    ClippingGrey,
    Link,
    LinkGrey,
    Film,
    Picture,
    Gear,
    Sparkles,
    TextT,
    Pipette,
    Clock,
    ColorCircles,
    Layers,
    Search,
    Count
  };

  StyleBitmapList();
  StyleBitmapList(const StyleBitmapList&) = delete;
  StyleBitmapList& operator=(const StyleBitmapList&) = delete;

  Media::ComResource<QImage>& operator[](int entry) { return entries_[entry]; }
  const QImage& get(int entry) { return entries_[entry].get(); }
  // Program resource id of an entry.
  static int resourceId(int entry);
  // The picture of a program image resource.
  static QImage loadFromResource(int resourceId);

private:
  std::array<Media::ComResource<QImage>, Count> entries_;
};

} // namespace Window
