/*
 * Declares the set of brushes that drawing code picks by enum value. Each value is an index into
 * three things that must agree: the array of lazily made brushes, the name table and the
 * generators set by the constructor. Copying is disabled, so a set is shared by reference.
 */
#pragma once
// The 79 style brushes of one program window, named by the keys of the "Color" section of
// style.conf, each created from its colour the first time it is asked for.
#include <array>
#include <string>

#include "Media/Draw/Brush.h"
#include "Media/Draw/ComResource.h"

namespace Window {

class StyleBrushList {
public:
  // The values start at 0 without gaps, and Count, being last, gives the array size. A new entry
  // goes before Count and needs a name at the same position in the table of the source file.
  enum Entry {
    Background,
    WindowBorder,
    WindowSeparator,
    Grouping,
    GroupingHover,
    GroupingSelect,
    Border,
    BorderFocus,
    BorderSelect,
    BorderHalf,
    Footer,
    FooterProgress0,
    FooterProgress1,
    TitleHeader,
    Text,
    TextDisable,
    TextSelect,
    ButtonBody,
    ButtonBodyHover,
    ButtonBodyPress,
    ButtonBodyDisable,
    ButtonBodySelect,
    SliderCursor,
    TrackBarRange,
    ZoomGauge,
    ZoomGaugeHover,
    ZoomGaugeOff,
    ZoomGaugeOffHover,
    Layer,
    LayerHeader,
    LayerHover,
    LayerDisable,
    LayerSelect,
    LayerRange,
    LayerRangeFrame,
    ObjectVideo,
    ObjectVideoSelect,
    ObjectVideoFilter,
    ObjectVideoFilterSelect,
    ObjectAudio,
    ObjectAudioSelect,
    ObjectAudioFilter,
    ObjectAudioFilterSelect,
    ObjectControl,
    ObjectControlSelect,
    ObjectAudioFade,
    ClippingObject,
    ClippingObjectMask,
    ObjectHover,
    ObjectSection,
    ObjectWaveform0,
    ObjectWaveform1,
    FrameRangeSelect,
    FrameRangeOutside,
    FrameCursor,
    FrameCursorWide,
    PlayerCursor,
    GuideLine,
    GridLine,
    Anchor,
    AnchorLine,
    AnchorIn,
    AnchorOut,
    AnchorSelect,
    AnchorHover,
    AnchorEdge,
    HandleX,
    HandleY,
    HandleZ,
    HandleXHover,
    HandleYHover,
    HandleZHover,
    OutsideDisplay,
    LevelMeterRed0,
    LevelMeterRed1,
    LevelMeterYellow0,
    LevelMeterYellow1,
    LevelMeterGreen0,
    LevelMeterGreen1,
    Count
  };

  StyleBrushList();
  StyleBrushList(const StyleBrushList&) = delete;
  StyleBrushList& operator=(const StyleBrushList&) = delete;

  // Gives the holder of the brush, while get() goes on to the brush itself. Both index the array
  // directly, so entry must be from 0 to Count - 1.
  Media::ComResource<Media::Brush>& operator[](int entry) { return entries_[entry]; }
  const Media::Brush& get(int entry) { return entries_[entry].get(); }
  static const char* name(int entry);

private:
  std::array<Media::ComResource<Media::Brush>, Count> entries_;
};

} // namespace Window
