/*
 * Formats a scene's length, picture and sound settings as text for a cursor tool tip.
 */
#include "Dialog/ToolTip.h"
#include "Edit/FrameRate.h"
#include "Edit/Scene.h"
#include "System/Text.h"

namespace Edit {

std::wstring Scene::makeInformationText() const
{
  // The last frame is an index, hence + 1: index 299 at rate 30, scale 1 gives 10 seconds; rate 0
  // gives 0.
  const double seconds = videoRate > 0 ? static_cast<double>(getLastFrame() + 1) * videoScale / videoRate : 0.0;
  return System::formatText(L"%ls\nTotalTime: %ls\n", name.c_str(), System::formatTimeSeconds(seconds).c_str()) +
         System::formatText(L"Video: %d x %d / %lsfps\n", width, height,
                            System::toNumberText(FrameRate::toNumber(videoRate, videoScale)).c_str()) +
         System::formatText(L"Audio: %lskhz\n", System::toNumberText(audioRate / 1000.0).c_str());
}

void Scene::showInformationTip() const { Dialog::showToolTipAtCursor(makeInformationText(), -1); }

} // namespace Edit
