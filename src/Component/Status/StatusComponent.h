#pragma once
// The texts of the main window's footer and the main window's title. The footer texts are the
// templates "FooterLeft" and "FooterRight" of style.conf [Format], in which {ProjectName},
// {SceneName}, {Resolution}, {FrameRate}, {SamplingRate}, {CurrentTime}, {TotalTime},
// {CurrentFrame} and {TotalFrame} are replaced by the values of the current scene; the title is
// the project's file name. Not a panel: it writes into the window service's footer and caption.
#include <string>

#include "Event/EventInstance.h"
#include "System/ServiceHolder.h"

namespace Edit {
class EditService;
}

namespace Component {

class StatusComponent : public Event::EventInstance {
public:
  StatusComponent();
  ~StatusComponent();
  StatusComponent(const StatusComponent&) = delete;
  StatusComponent& operator=(const StatusComponent&) = delete;

  static StatusComponent& acquire();
  static void release();
  static StatusComponent* Get();

  // List 6: every text again, the footer and the title.
  void fullRefresh();
  // Lists 0 and 10: the time and frame texts again, unless cursor and last frame are unchanged.
  void timeRefresh(int frame);

  // The text of one variable; an unknown name logs a warning and gives "".
  std::wstring expandStatusVariable(const std::wstring& name) const;

  const std::wstring& getLeftText() const { return leftText_; }
  const std::wstring& getRightText() const { return rightText_; }
  const std::wstring& getTitle() const { return title_; }

private:
  void makeSceneTexts();
  void makeTimeTexts();
  void refreshFooter();
  void refreshTitle();

  Edit::EditService* editService_;
  std::wstring leftTemplate_, rightTemplate_;
  std::wstring leftText_, rightText_, title_;
  bool timeValid_ = false;
  int lastCursorFrame_ = 0;
  int lastFinalFrame_ = 0;
  std::wstring currentTime_, totalTime_, currentFrame_, totalFrame_;
  std::wstring projectName_, sceneName_, resolution_, frameRate_, samplingRate_;

  static System::ServiceHolder<StatusComponent>& holder();
};

} // namespace Component
