// The media explorer panels on the offscreen main window.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStackedWidget>
#include <filesystem>

#include "../Window/WindowTestSupport.h"
#include "Component/Explorer/ExplorerComponent.h"
#include "Control/EditControl.h"
#include "Control/ExplorerControl.h"
#include "Dialog/AnswerSeam.h"
#include "Dialog/DialogSeam.h"
#include "Dialog/DialogTemplate.h"
#include "DialogTestSupport.h"
#include "Event/EventService.h"
#include "TestSupport.h"

namespace {

using Component::ExplorerComponent;

struct ExplorerFixture {
  ExplorerFixture() : s(900, 600)
  {
    Event::EventService::acquire();
    std::filesystem::remove(ExplorerComponent::bookmarkFile());
  }
  ~ExplorerFixture()
  {
    ExplorerComponent::destroyInstances();
    std::filesystem::remove(ExplorerComponent::bookmarkFile());
    Event::EventService::release();
  }
  WindowTest::Services s;
  TestSupport::TempDir dir{"tavrin2-explorer"};
};

} // namespace

TEST(Explorer, InstancesBookmarksAndTheirFile)
{
  ExplorerFixture f;
  // A file whose third section lacks its path gives the first two.
  TestSupport::writeFile(ExplorerComponent::bookmarkFile(),
                         "[bookmark.0]\r\nname=a\r\npath=/x\r\n[bookmark.1]\r\nname=b\r\npath=/y\r\n"
                         "[bookmark.2]\r\nname=c\r\n");
  ExplorerComponent::createInstances(2);
  ASSERT_EQ(ExplorerComponent::instances().size(), 2u);
  EXPECT_EQ(std::wstring(ExplorerComponent::instances()[1]->title), L"メディアエクスプローラー:2");
  EXPECT_EQ(ExplorerComponent::instances()[1]->section.name(), "Window.explorer:2");
  ASSERT_EQ(ExplorerComponent::bookmarks().size(), 2u);
  EXPECT_EQ(ExplorerComponent::bookmarks()[1].path, L"/y");
  EXPECT_EQ(ExplorerComponent::proposedName(L"/media/clips.2024/"), L"clips");

  ExplorerComponent& e = *ExplorerComponent::instances()[0];
  e.procShow(true);
  f.s.layout();
  const std::filesystem::path one = f.dir / "one", two = f.dir / "two";
  std::filesystem::create_directories(one);
  std::filesystem::create_directories(two);
  ASSERT_TRUE(e.browseTo(one.wstring()));
  ASSERT_TRUE(e.browseTo(two.wstring()));
  EXPECT_EQ(e.currentFolder(), two.wstring());
  e.goBack();
  EXPECT_EQ(e.currentFolder(), one.wstring());
  e.goForward();
  EXPECT_EQ(e.currentFolder(), two.wstring());
  e.goParent();
  EXPECT_EQ(e.currentFolder(), f.dir.path().wstring());
  EXPECT_TRUE(e.forwardStack.empty()); // a new way forward

  // Adding under an existing name replaces that bookmark; the file follows at once.
  Dialog::DialogSeam seam;
  seam.push([](Dialog::DialogTemplate& d) {
    DialogTest::type(d.window()->findChild<QLineEdit*>(), L"a");
    DialogTest::submit(d);
  });
  e.addBookmark(two.wstring());
  ASSERT_EQ(seam.calls.size(), 1u);
  ASSERT_EQ(ExplorerComponent::bookmarks().size(), 2u);
  EXPECT_EQ(ExplorerComponent::bookmarks()[1].path, two.wstring());
  EXPECT_NE(TestSupport::readFile(ExplorerComponent::bookmarkFile()).find("path=" + two.string()), std::string::npos);
  e.browseTo(two.wstring());
  EXPECT_EQ(e.getTitle(), L"a");
  EXPECT_EQ(e.pathField->text.toStdWString(), L"a");
  ExplorerComponent::removeBookmarks(two.wstring());
  e.updatePathText();
  EXPECT_EQ(e.getTitle(), two.wstring());
  EXPECT_EQ(e.getMenuTitle(), L"two");
  // A folder that does not exist is refused with a box.
  Dialog::AnswerSeam answers;
  answers.push(Dialog::AnswerSeam::Ok);
  e.addBookmark((f.dir / "missing").wstring());
  EXPECT_EQ(seam.calls.size(), 1u);
  ASSERT_EQ(answers.calls().size(), 1u);
  EXPECT_NE(answers.calls()[0].text.find(L"このフォルダはブックマークに追加できません"), std::wstring::npos);
}
