/*
 * Checks how listeners, posted commands and message box reports travel through the event service.
 * Tests take the service with the Service guard, apart from the last one, which needs it to be
 * absent. A direct call on a listener list runs its handlers before returning, while a posted
 * command waits until the test thread turns the loop through pumpUntil. Handlers capture locals of
 * the test by reference, so the work must be finished before those locals go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Dialog/AnswerSeam.h"
#include "Dialog/MessageBox.h"
#include "Event/EventInstance.h"
#include "Event/EventService.h"
#include "EventLoop.h"
#include "LogCapture.h"
#include "Worker/WorkerThread.h"

using Event::EventService;

namespace {
// Pairs acquire with release by scope, so a failed ASSERT that leaves the test early still gives
// the service back. The reference s must not be used after the guard is gone.
struct Service {
  Service() : s(EventService::acquire()) {}
  ~Service() { EventService::release(); }
  EventService& s;
};

// Registers both listeners under the owner key of its base, so they go when the panel does. They
// capture this and would dangle if they outlived it.
struct Panel : Event::EventInstance {
  std::vector<int>* seen;
  explicit Panel(std::vector<int>* out) : seen(out)
  {
    eventService->cursorFrame.add(eventOwner(), [this](int f) { seen->push_back(f); });
    // The offset of 1000 keeps scene ids apart from frame numbers in the shared vector: scene 2 is
    // recorded as 1002.
    eventService->sceneChanged.add(eventOwner(), [this](int id) { seen->push_back(1000 + id); });
  }
};
} // namespace

TEST(EventService, ListenersRunInRegistrationOrder)
{
  Service svc;
  std::vector<std::string> calls;
  int a = 0, b = 0;
  svc.s.cursorFrame.add(&a, [&](int f) { calls.push_back("a" + std::to_string(f)); });
  svc.s.cursorFrame.add(&b, [&](int f) { calls.push_back("b" + std::to_string(f)); });
  svc.s.cursorFrame.add(&a, [&](int f) { calls.push_back("a2" + std::to_string(f)); });
  svc.s.cursorFrame.call(7);
  // Order follows the add calls and is not grouped by owner: b7 stands between the two entries of
  // a. The last text is "a2" followed by 7.
  EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7", "a27"}));
  // One removal by owner drops both entries of a and leaves b in place.
  svc.s.removeListener(&a);
  calls.clear();
  svc.s.cursorFrame.call(8);
  EXPECT_EQ(calls, (std::vector<std::string>{"b8"}));
  // An empty function is accepted on add and fails only when the list is called.
  svc.s.viewRange.add(&a, nullptr);
  EXPECT_THROW(svc.s.viewRange.call(1, 2), std::bad_function_call);
}

TEST(EventService, RecreatedPanelLeavesNoOldListener)
{
  Service svc;
  std::vector<int> seen;
  auto panel = std::make_unique<Panel>(&seen);
  // Destroys the old panel before the new one is built. A plain assignment would construct the
  // second while the first was still registered.
  panel.reset();
  panel = std::make_unique<Panel>(&seen);
  svc.s.cursorFrame.call(3);
  svc.s.sceneChanged.call(2);
  // A listener left over from the first panel would add a second 3 and a second 1002.
  EXPECT_EQ(seen, (std::vector<int>{3, 1002}));
  EXPECT_EQ(svc.s.cursorFrame.size(), 1u);
}

TEST(EventService, GuardedListReportsAThrowingHandlerAndGoesOn)
{
  Service svc;
  TestSupport::LogCapture log;
  std::vector<int> ran;
  svc.s.projectLoad.add(nullptr, [&] { ran.push_back(1); });
  svc.s.projectLoad.add(nullptr, [&] { throw std::runtime_error("plugin failed"); });
  svc.s.projectLoad.add(nullptr, [&] { ran.push_back(3); });
  // The false result tells that a handler threw, yet the third handler still ran. A list without
  // listeners, as projectSave below, returns true.
  EXPECT_FALSE(svc.s.projectLoad.callGuarded());
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  const auto errors = log.at("ERROR");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "listener exception.\nplugin failed");
  EXPECT_TRUE(svc.s.projectSave.callGuarded());
}

TEST(EventService, CommandsPostedAndSentFromWorkersArriveOnTheUiThread)
{
  Service svc;
  const auto ui = std::this_thread::get_id();
  std::vector<std::pair<int, int>> frames;
  // A plain bool and vector suffice because the handlers are expected on this thread; layouts and
  // sendReturned are atomic because the worker touches them too.
  bool onUi = true;
  svc.s.frameShown.add(nullptr, [&](int type, int frame) {
    onUi = onUi && std::this_thread::get_id() == ui;
    frames.emplace_back(type, frame);
  });
  std::atomic<int> layouts{0};
  svc.s.setCommandHandler(Event::UpdateLayout, [&](std::intptr_t) {
    onUi = onUi && std::this_thread::get_id() == ui;
    ++layouts;
  });
  std::atomic<bool> sendReturned{false};
  Worker::WorkerThread w("RenderVideoWorker");
  w.pushTask(1, [&] {
    svc.s.postCommand(Event::RenderedVideoFrame, 5);
    svc.s.postCommand(Event::RenderedVideoFrame, 6);
    svc.s.sendCommand(Event::UpdateLayout); // waits for the UI thread
    // Becomes true only if the handler had already run when sendCommand returned.
    sendReturned = layouts == 1;
  });
  // The loop has to turn before waitTasks: the worker is blocked in sendCommand until this thread
  // serves it, so waiting first would deadlock.
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return sendReturned.load(); }));
  w.waitTasks();
  EXPECT_TRUE(onUi);
  EXPECT_EQ(frames, (std::vector<std::pair<int, int>>{{1, 5}, {1, 6}}));
}

TEST(EventService, ErrorAndExceptionCommandsShowTheirBoxes)
{
  Service svc;
  Dialog::AnswerSeam seam;
  TestSupport::LogCapture log;
  std::thread worker([] {
    Dialog::postError(L"cannot read %ls (100%%)", L"a%d.png");
    Dialog::postException(std::runtime_error("export failed"));
  });
  // Joining before the loop turns works only because the two post functions do not wait for an
  // answer.
  worker.join();
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return seam.calls().size() == 2; }));
  const auto calls = seam.calls();
  EXPECT_EQ(calls[0].text, L"cannot read a%d.png (100%)"); // shown unchanged, not as a format
  EXPECT_EQ(calls[0].title, L"Tavrin Sorvel2");
  EXPECT_EQ(calls[1].text, L"export failed");
  EXPECT_EQ(calls[1].title, L"Tavrin Sorvel2 [2.0beta23] : Application Exception");
  bool logged = false;
  for (const auto& l : log.at("ERROR")) {
    logged = logged || (l.place == "Dialog::showException" && l.text == "show exception dialog.\nexport failed");
  }
  EXPECT_TRUE(logged);
}

TEST(EventService, UnknownCommandWarnsOnly)
{
  Service svc;
  TestSupport::LogCapture log;
  svc.s.processEventCommandMessage(11, 0);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, "WARN");
  EXPECT_EQ(lines[0].place, "Event::EventService::processEventCommandMessage");
  EXPECT_EQ(lines[0].text, "unknown EventCommandType.");
}

TEST(EventService, ThrowCommandRethrowsOnTheUiThread)
{
  Service svc;
  const std::runtime_error e("transported");
  try {
    // Called directly, so the exception leaves through this call. The payload is the address of a
    // local that must stay alive until then.
    svc.s.processEventCommandMessage(Event::ThrowException, reinterpret_cast<std::intptr_t>(&e));
    FAIL();
  } catch (const std::runtime_error& ex) {
    EXPECT_STREQ(ex.what(), "transported");
  }
  // Through the loop the exception reaches the exception handler, not the event loop.
  std::string caught;
  svc.s.setExceptionHandler([&](std::exception_ptr p) {
    try {
      std::rethrow_exception(p);
    } catch (const std::exception& ex) {
      caught = ex.what();
    }
  });
  svc.s.postCommand(Event::ThrowException, std::make_unique<std::runtime_error>("later"));
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return !caught.empty(); }));
  EXPECT_EQ(caught, "later");
}

// A posted payload belongs to its event: freed after the run, and freed when the command is
// dropped unrun (here: the service goes before the loop turns). The reports of the message
// boxes travel so too.
TEST(EventService, PostedPayloadsAreFreedRunOrNot)
{
  struct Payload {
    explicit Payload(int* freed) : freed(freed) {}
    ~Payload() { ++*freed; }
    int* freed;
  };
  int freed = 0;
  {
    Service svc;
    TestSupport::LogCapture log;
    svc.s.postCommand(99, std::make_unique<Payload>(&freed)); // runs: an unknown command
    ASSERT_TRUE(TestSupport::pumpUntil([&] { return freed == 1; }));
    svc.s.postCommand(99, std::make_unique<Payload>(&freed));
    EXPECT_TRUE(Dialog::postError(L"dropped"));
    EXPECT_TRUE(Dialog::postException(std::runtime_error("dropped")));
    // The loop has not turned since the second post, so that payload is still queued.
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 2);
}

TEST(EventService, PostWithoutServiceFails)
{
  // Holds only if the earlier tests have released the service as often as they acquired it.
  EXPECT_EQ(EventService::Get(), nullptr);
  EXPECT_FALSE(Dialog::postError(L"x"));
  EXPECT_FALSE(Dialog::postException(std::runtime_error("x")));
}
