/*
 * Builds the footer and caption texts from the current scene and project, and pushes them to the
 * window service. Scene, cursor and edit events lead either to a full refresh or to the cheaper
 * time refresh. Both store their values in members first, then expand the two footer templates
 * from those members, so the texts must be made before the footer is refreshed.
 */
#include "Component/Status/StatusComponent.h"

#include "Edit/EditService.h"
#include "Edit/FrameRate.h"
#include "Edit/Scene.h"
#include "Setting/SettingService.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowFooter.h"
#include "Window/WindowService.h"

#include <QString>

namespace Component {
namespace {

const wchar_t* const kDefaultTitle = L"Tavrin Sorvel2";

// Gives an empty template without a settings service, which leaves that side of the footer blank.
std::wstring readTemplate(const char* key)
{
  Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings) {
    return std::wstring();
  }
  return settings->styleFormat.getValue(key).toString(L"");
}

// The file part of the project's path: after the last separator, the whole path without one.
std::wstring projectFileName(Edit::EditService* edit)
{
  if (!edit) {
    return std::wstring();
  }
  const std::wstring path = System::FileName::toExpandedPath(edit->getProject().filePath);
  const size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

} // namespace

// The holder is a function-local static, so it is constructed on the first call, whichever of
// acquire, release or Get comes first.
System::ServiceHolder<StatusComponent>& StatusComponent::holder()
{
  static System::ServiceHolder<StatusComponent> h;
  return h;
}
StatusComponent& StatusComponent::acquire() { return holder().acquire(); }
void StatusComponent::release() { holder().release(); }
StatusComponent* StatusComponent::Get() { return holder().get(); }

// The edit service and both templates are read once here, so what is missing at this moment stays
// missing for the life of the component.
StatusComponent::StatusComponent()
    : editService_(Edit::EditService::Get()), leftTemplate_(readTemplate("FooterLeft")),
      rightTemplate_(readTemplate("FooterRight"))
{
  if (eventService) {
    eventService->sceneChanged.add(eventOwner(), [this](int) { fullRefresh(); });
    eventService->cursorFrame.add(eventOwner(), [this](int frame) { timeRefresh(frame); });
    // An edit can move the scene's last frame while the cursor stays put; passing the unchanged
    // cursor lets timeRefresh find out whether the total differs.
    eventService->objectEdited.add(eventOwner(), [this](const Event::EventService::ObjectPtr&) {
      if (editService_ && editService_->getCurrentScene()) {
        timeRefresh(editService_->getCurrentScene()->cursorFrame);
      }
    });
  }
}

StatusComponent::~StatusComponent() = default;

void StatusComponent::makeSceneTexts()
{
  const std::wstring file = projectFileName(editService_);
  // Only the last extension is cut: "demo.v2.xyz" becomes "demo.v2", and a name without a dot
  // stays whole.
  const size_t dot = file.rfind(L'.');
  projectName_ = dot == std::wstring::npos ? file : file.substr(0, dot);
  const Edit::Scene* scene = editService_ ? editService_->getCurrentScene().get() : nullptr;
  // The project name is already set at this point, so it is kept up to date even when there is no
  // scene.
  if (!scene) {
    sceneName_.clear();
    resolution_.clear();
    frameRate_.clear();
    samplingRate_.clear();
    return;
  }
  sceneName_ = scene->name;
  resolution_ = System::formatText(L"%dx%d", scene->width, scene->height);
  frameRate_ = System::toNumberText(Edit::FrameRate::toNumber(scene->videoRate, scene->videoScale)) + L"fps";
  // The floating divisor keeps the fraction: 44100 becomes 44.1, where an integer division would
  // give 44.
  samplingRate_ = System::toNumberText(scene->audioRate / 1000.0) + L"khz";
}

void StatusComponent::makeTimeTexts()
{
  const Edit::Scene* scene = editService_ ? editService_->getCurrentScene().get() : nullptr;
  // A zero rate would be the divisor of the frame length below, so the time texts are blanked
  // instead.
  if (!scene || scene->videoRate == 0) {
    currentTime_ = totalTime_ = currentFrame_ = totalFrame_ = std::wstring();
    return;
  }
  // Frames count from 0 but are shown from 1. At rate 30 and scale 1, cursor 45 is at 1.5 s and
  // shows as frame 46; last frame 89 gives a total of 90 frames, or 3 s.
  const double frameSeconds = static_cast<double>(scene->videoScale) / scene->videoRate;
  currentTime_ = System::formatTimeHundredths(lastCursorFrame_ * frameSeconds);
  totalTime_ = System::formatTimeHundredths((lastFinalFrame_ + 1.0) * frameSeconds);
  currentFrame_ = std::to_wstring(lastCursorFrame_ + 1);
  totalFrame_ = std::to_wstring(lastFinalFrame_ + 1);
}

void StatusComponent::timeRefresh(int frame)
{
  const Edit::Scene* scene = editService_ ? editService_->getCurrentScene().get() : nullptr;
  const int finalFrame = scene ? scene->getLastFrame() : 0;
  // timeValid_ starts false because the cached zeros could equal a real cursor and last frame, and
  // the first refresh would then be skipped.
  if (timeValid_ && frame == lastCursorFrame_ && finalFrame == lastFinalFrame_) {
    return;
  }
  timeValid_ = true;
  lastCursorFrame_ = frame;
  lastFinalFrame_ = finalFrame;
  makeTimeTexts();
  refreshFooter();
}

// Skips the unchanged test of timeRefresh, since another scene can have the same cursor and last
// frame but a different rate or name. It also fills the cache that later time refreshes compare
// with.
void StatusComponent::fullRefresh()
{
  makeSceneTexts();
  const Edit::Scene* scene = editService_ ? editService_->getCurrentScene().get() : nullptr;
  timeValid_ = true;
  lastCursorFrame_ = scene ? scene->cursorFrame : 0;
  lastFinalFrame_ = scene ? scene->getLastFrame() : 0;
  makeTimeTexts();
  refreshFooter();
  refreshTitle();
}

std::wstring StatusComponent::expandStatusVariable(const std::wstring& name) const
{
  // Pairs each name with a pointer to its member, so no text is copied until one matches. Names
  // must match exactly, including case.
  const std::pair<const wchar_t*, const std::wstring*> variables[] = {
      {L"ProjectName", &projectName_}, {L"SceneName", &sceneName_},       {L"Resolution", &resolution_},
      {L"FrameRate", &frameRate_},     {L"SamplingRate", &samplingRate_}, {L"CurrentTime", &currentTime_},
      {L"TotalTime", &totalTime_},     {L"CurrentFrame", &currentFrame_}, {L"TotalFrame", &totalFrame_},
  };
  for (const auto& [key, text] : variables) {
    if (name == key) {
      return *text;
    }
  }
  System::Log::warnWide("Component::StatusComponent::expandStatusVariable", L"invalid footer text variable. {%ls}",
                        name.c_str());
  return std::wstring();
}

void StatusComponent::refreshFooter()
{
  const auto resolve = [this](const std::wstring& name) { return expandStatusVariable(name); };
  // Expansion rewrites its argument, so it works on copies; the templates must keep their braces
  // for the next refresh.
  std::wstring left = leftTemplate_;
  System::expandBraceVariables(left, resolve);
  std::wstring right = rightTemplate_;
  System::expandBraceVariables(right, resolve);
  // Stored before the window is looked up, so the getters give current texts even without a
  // footer.
  leftText_ = left;
  rightText_ = right;
  Window::WindowService* window = Window::WindowService::Get();
  if (window && window->footer) {
    window->footer->setText(leftText_.c_str(), rightText_.c_str());
  }
}

void StatusComponent::refreshTitle()
{
  std::wstring title = projectFileName(editService_);
  // Only an empty file name falls back to the default. The caption keeps the file's extension,
  // unlike the ProjectName variable.
  if (title.empty()) {
    title = kDefaultTitle;
  }
  title_ = title;
  Window::WindowService* window = Window::WindowService::Get();
  // An unchanged caption is not set on the native window again.
  if (!window || window->title == title) {
    return;
  }
  window->title = title;
  if (window->mainWindow) {
    window->mainWindow->setWindowTitle(QString::fromStdWString(title));
  }
}

} // namespace Component
