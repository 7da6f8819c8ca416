#pragma once
// The vertical level meter of the preview: two bars (first and second channel) on a dB scale from
// -60 to 0, lit green, yellow and red by two thresholds, with a peak-hold marker and an RMS
// notch, and the dB labels (style font "LevelMeter") while the mouse rests on it during playback.
// It only stores and draws the values the preview window copies in.
#include <array>
#include <functional>
#include <vector>

#include "Resource/TextFormat.h"
#include "Window/WindowControl.h"

namespace Component {

class LevelMeterControl : public Window::WindowControlRenderTarget, public Resource::FontResource {
public:
  // Frame and eight values in dB: peak, RMS, peak hold, a fourth value, for each channel.
  struct Levels {
    int frame = 0;
    std::array<float, 8> values{-60, -60, -60, -60, -60, -60, -60, -60};
    bool operator==(const Levels&) const = default;
  };

  // Where the bars, the thresholds and the markers go in a W x H meter.
  struct Geometry {
    int baseline = 0, meterHeight = 1;
    int bar1 = 2, barWidth = 1, bar2 = 5;
    int holdThickness = 3;
    int yellow = 0, red = 0;
    static Geometry compute(int width, int height, int thresholdYellow, int thresholdRed);
    // Pixels above the baseline of a level.
    int px(float db) const;
    // Colours of the pieces of a bar: lit or unlit green, yellow, red.
    enum Piece { GreenLit, GreenUnlit, YellowLit, YellowUnlit, RedLit, RedUnlit };
    struct Span {
      Piece piece;
      int top, bottom; // y from the top of the control, top < bottom (empty when equal)
    };
    // The bar of a peak, bottom to top.
    std::vector<Span> bar(float peak) const;
    // The peak-hold marker (in the lit colour of its zone) and the RMS notch.
    Span hold(float db) const;
    Span notch(float db) const;
  };

  LevelMeterControl(Window::ControlContainer* container, int x, int y, int w, int h);

  void setLevels(const Levels& levels) { levels_ = levels; }
  const Levels& levels() const { return levels_; }
  void resetLevels() { levels_ = Levels{levels_.frame}; }
  const Geometry& geometry() const { return geometry_; }

  // The thresholds (dB) are read at every layout; none: -20 and -3.
  const int* thresholdYellow = nullptr;
  const int* thresholdRed = nullptr;
  // Whether the scene plays (the labels show only then).
  std::function<bool()> playing;

  void procMove() override;
  void procPaint() override;
  void procMouseEnter() override { procPaint(); }
  void procMouseLeave() override { procPaint(); }

private:
  Levels levels_;
  Geometry geometry_;
};

} // namespace Component
