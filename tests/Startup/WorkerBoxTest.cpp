#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stdexcept>
#include <thread>

#include "Dialog/AnswerSeam.h"
#include "Dialog/MessageBox.h"
#include "Event/EventService.h"
#include "StartupFixture.h"

class WorkerBoxTest : public StartupFixture {};

TEST_F(WorkerBoxTest, BoxesPostedFromAWorkerAreShownOnTheUiThreadAfterItMovedOn)
{
  Dialog::AnswerSeam seam;
  Event::EventService::acquire();
  bool posted = false, postedException = false;
  std::thread worker([&] {
    posted = Dialog::postError(L"render failed at frame %d : %ls", 12, L"a%sb.avi");
    postedException = Dialog::postException(std::runtime_error("export failed."));
  });
  worker.join();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(postedException);
  EXPECT_TRUE(seam.calls().empty()); // nothing is shown on the worker

  QCoreApplication::processEvents();
  const auto calls = seam.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].title, L"Tavrin Sorvel2");
  EXPECT_EQ(calls[0].text, L"render failed at frame 12 : a%sb.avi"); // shown, not formatted again
  EXPECT_EQ(calls[1].title, L"Tavrin Sorvel2 [2.0beta23] : Application Exception");
  EXPECT_EQ(calls[1].text, L"export failed.");
  Event::EventService::release();

  // Without the event hub nothing can be posted and the report is refused, not lost silently.
  EXPECT_FALSE(Dialog::postError(L"late error"));
}
