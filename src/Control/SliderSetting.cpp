#include "Control/SliderSetting.h"

namespace Control {
namespace {

SliderSetting* g_current = nullptr;

} // namespace

SliderSetting::SliderSetting() : binding_(std::make_unique<Setting::SectionBinding>(section)) { g_current = this; }

SliderSetting::SliderSetting(Defaults) { section.reset(); }

SliderSetting::~SliderSetting()
{
  if (g_current == this)
    g_current = nullptr;
  // the binding writes the values back; a failure there must not leave the destructor
  try {
    binding_.reset();
  } catch (...) {
  }
}

SliderSetting* SliderSetting::current() { return g_current; }

const SliderSetting& SliderSetting::get()
{
  if (g_current)
    return *g_current;
  static const SliderSetting defaults{Defaults{}};
  return defaults;
}

} // namespace Control
