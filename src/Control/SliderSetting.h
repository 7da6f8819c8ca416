#pragma once
// The slider options of the settings section "Setting", shared by the object setting window and
// its slider inputs: how far a drag moves the value, whether a press jumps to the mouse, and
// what the setting panels copy into the sliders they build. One object holds the section while
// it exists (the object setting window); sliders read the defaults while there is none.
#include <cstdint>
#include <memory>

#include "Setting/SectionBinding.h"
#include "System/Config.h"

namespace Control {

class SliderSetting {
public:
  SliderSetting();
  ~SliderSetting();
  SliderSetting(const SliderSetting&) = delete;
  SliderSetting& operator=(const SliderSetting&) = delete;

  // The object that holds the section, or null.
  static SliderSetting* current();
  // The values in use (the defaults while no object holds the section).
  static const SliderSetting& get();

  System::Config::Section section{"Setting"};
  // How number items show their points: 0 one value, 1 two values without mid-points, 2 the
  // start and end of the current section.
  std::int32_t SectionViewMode;
  System::Config::Int pSectionViewMode{section, "SectionViewMode", &SectionViewMode, 2};
  std::int32_t SlideMouseHidden;
  System::Config::Int pSlideMouseHidden{section, "SlideMouseHidden", &SlideMouseHidden, 0};
  std::int32_t SliderButtonHidden;
  System::Config::Int pSliderButtonHidden{section, "SliderButtonHidden", &SliderButtonHidden, 0};
  std::int32_t SliderCursorHidden;
  System::Config::Int pSliderCursorHidden{section, "SliderCursorHidden", &SliderCursorHidden, 0};
  std::int32_t SliderMoveMode;
  System::Config::Int pSliderMoveMode{section, "SliderMoveMode", &SliderMoveMode, 1};
  std::int32_t SliderMoveRatio;
  System::Config::Int pSliderMoveRatio{section, "SliderMoveRatio", &SliderMoveRatio, 100};
  std::int32_t DisplayPositionByFrame;
  System::Config::Int pDisplayPositionByFrame{section, "DisplayPositionByFrame", &DisplayPositionByFrame, 0};
  std::int32_t SliderDirectMove;
  System::Config::Int pSliderDirectMove{section, "SliderDirectMove", &SliderDirectMove, 0};
  std::int32_t VisibleSubGroupLabel;
  System::Config::Int pVisibleSubGroupLabel{section, "VisibleSubGroupLabel", &VisibleSubGroupLabel, 1};

private:
  struct Defaults {};
  explicit SliderSetting(Defaults);
  std::unique_ptr<Setting::SectionBinding> binding_;
};

} // namespace Control
