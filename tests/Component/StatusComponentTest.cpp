/*
 * Checks how the footer templates become the left and right status texts, and how the project's
 * file name becomes the window title. Each test calls make() with its templates, changes the scene
 * or project directly, fires an event and reads the texts. Changing a field refreshes nothing by
 * itself: sceneChanged rebuilds all texts, while cursorFrame and objectEdited rebuild the time
 * texts and keep the scene texts of the last full refresh.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Component/Status/StatusComponent.h"
#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Event/EventService.h"
#include "LogCapture.h"
#include "Setting/SettingService.h"
#include "Undo/UndoService.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowFooter.h"
#include "Window/WindowService.h"

namespace {

// Settings, event hub, undo, edit and window services as start-up makes them, with the footer
// templates given before the component reads them.
class StatusFixture : public ::testing::Test {
protected:
  // Takes the place of SetUp because the templates differ per test. It must run before anything
  // else uses the fixture: the pointers are null until then, and TearDown releases every service
  // acquired here.
  void make(const std::string& left, const std::string& right = "")
  {
    Setting::SettingService& settings = Setting::SettingService::acquire();
    settings.styleFormat.getValue("FooterLeft").text = left;
    settings.styleFormat.getValue("FooterRight").text = right;
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    edit = &Edit::EditService::acquire();
    window = &Window::WindowService::acquire();
    status = &Component::StatusComponent::acquire();
  }
  void TearDown() override
  {
    // Releases in the reverse order of make(), the component first and the settings last.
    Component::StatusComponent::release();
    Window::WindowService::release();
    Edit::EditService::release();
    Undo::UndoService::release();
    Event::EventService::release();
    Setting::SettingService::release();
  }
  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  // Sends the id of the current scene, as the tests' writes to its fields raise no event.
  void sceneChanged() { Event::EventService::Get()->sceneChanged.call(scene().id); }
  std::wstring caption() const { return window->mainWindow->windowTitle().toStdWString(); }

  Edit::EditService* edit = nullptr;
  Window::WindowService* window = nullptr;
  Component::StatusComponent* status = nullptr;
};

} // namespace

TEST_F(StatusFixture, VariablesOfTheCurrentSceneReachTheFooter)
{
  make("{ProjectName}|{SceneName}|{Resolution}|{FrameRate}|{SamplingRate}",
       "{CurrentTime}/{TotalTime} {CurrentFrame}/{TotalFrame}");
  // Only the last extension is dropped, so the name is expected as clip.v2.
  edit->getProject().filePath = L"/home/user/movies/clip.v2.tvp2";
  scene().name = L"Root";
  scene().width = 1280;
  scene().height = 720;
  scene().audioRate = 44100;
  // Both end frames count: 0 to 299 is 300 frames.
  scene().addObject(0, 0, 299);
  scene().updateLayers();

  struct Case {
    int videoRate, videoScale, cursor;
    const wchar_t* left;
    const wchar_t* right;
  };
  // At 30 fps, 300 frames last 10 s, and cursor 45 is 1.5 s and frame 46, counted from 1. At
  // 30000/1001 fps the same frames last 300 * 1001 / 30000 = 10.01 s.
  const Case cases[] = {
      {30, 1, 0, L"clip.v2|Root|1280x720|30fps|44.1khz", L"00:00:00.00/00:00:10.00 1/300"},
      {30, 1, 45, L"clip.v2|Root|1280x720|30fps|44.1khz", L"00:00:01.50/00:00:10.00 46/300"},
      {30000, 1001, 0, L"clip.v2|Root|1280x720|29.97fps|44.1khz", L"00:00:00.00/00:00:10.01 1/300"},
  };
  for (const Case& c : cases) {
    scene().videoRate = c.videoRate;
    scene().videoScale = c.videoScale;
    scene().cursorFrame = c.cursor;
    sceneChanged();
    EXPECT_EQ(status->getLeftText(), c.left);
    EXPECT_EQ(status->getRightText(), c.right);
    EXPECT_EQ(window->footer->leftText, c.left);
    EXPECT_EQ(window->footer->rightText, c.right);
  }

  scene().audioRate = 48000;
  sceneChanged();
  EXPECT_EQ(status->getLeftText(), L"clip.v2|Root|1280x720|29.97fps|48khz");
}

TEST_F(StatusFixture, CursorMovesAndEditsRefreshOnlyTheTimeTexts)
{
  make("{CurrentFrame}/{TotalFrame} {SceneName}");
  scene().addObject(0, 0, 299);
  scene().updateLayers();
  sceneChanged();
  EXPECT_EQ(status->getLeftText(), L"1/300 Root");

  // A cursor move rebuilds the times but keeps the scene texts of the last full refresh.
  scene().name = L"renamed";
  // The frame comes with the event, counted from 0, so 9 shows as 10. The scene's own cursorFrame
  // is not touched here.
  Event::EventService::Get()->cursorFrame.call(9);
  EXPECT_EQ(status->getLeftText(), L"10/300 Root");

  // An edit that lengthens the scene is seen at the cursor frame of the scene.
  scene().addObject(1, 300, 599);
  scene().updateLayers();
  // The edit event carries no frame, so the scene's cursor has to be set for the text to show 10.
  scene().cursorFrame = 9;
  Event::EventService::Get()->objectEdited.call(nullptr);
  EXPECT_EQ(status->getLeftText(), L"10/600 Root");
}

TEST_F(StatusFixture, UnknownVariableWarnsEachRefreshAndLeavesTheRestOfTheText)
{
  // Capturing starts before make(), so a warning logged during start-up would be counted too.
  TestSupport::LogCapture log;
  make("[{Nope}] {CurrentFrame}");
  sceneChanged();
  EXPECT_EQ(status->getLeftText(), L"[] 1");
  Event::EventService::Get()->cursorFrame.call(4);
  EXPECT_EQ(status->getLeftText(), L"[] 5");
  const auto warnings = log.at("WARN");
  // One warning for each of the two refreshes. It is an assert because the first entry is read
  // next.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].place, "Component::StatusComponent::expandStatusVariable");
  EXPECT_EQ(warnings[0].text, "invalid footer text variable. {Nope}");
}

TEST_F(StatusFixture, EmptyTemplatesShowNothingAndLogNothing)
{
  TestSupport::LogCapture log;
  make("", "");
  sceneChanged();
  EXPECT_EQ(window->footer->leftText, L"");
  EXPECT_EQ(window->footer->rightText, L"");
  EXPECT_TRUE(log.at("WARN").empty());
}

TEST_F(StatusFixture, TitleFollowsTheProjectFileName)
{
  make("{ProjectName}");
  sceneChanged();
  EXPECT_EQ(caption(), L"Tavrin Sorvel2");
  EXPECT_EQ(status->getLeftText(), L"");

  edit->getProject().filePath = L"%AppData%/clip.tvp2";
  EXPECT_EQ(caption(), L"Tavrin Sorvel2"); // until the next scene event
  sceneChanged();
  // The title keeps the extension and drops the folder, while {ProjectName} drops both.
  EXPECT_EQ(caption(), L"clip.tvp2");
  EXPECT_EQ(window->title, L"clip.tvp2");
  EXPECT_EQ(status->getLeftText(), L"clip");

  edit->getProject().filePath = L"/work/noextension";
  sceneChanged();
  EXPECT_EQ(caption(), L"noextension");
  EXPECT_EQ(status->getLeftText(), L"noextension");
}
