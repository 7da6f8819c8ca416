/*
 * Checks the two scopes through which the edit service's project is reached: UpdateSection holds
 * the project lock alone, ReadSection shares it with other readers. Code inside an update section
 * changes the scene and sets flags; the work they ask for is done when the section closes. Closing
 * updates the layers, drops a focus that left the scene, frees the lock, refreshes the panels and
 * then calls the event lists. Several cases unlock and relock by hand, and must leave the lock as
 * the section's destructor expects it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/ReadSection.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Undo/UndoService.h"

using namespace Edit;

TEST(UpdateSection, CountsEditsHoldsTheLockAndDropsAFocusThatLeftTheScene)
{
  Undo::UndoService undo;
  EditService service(&undo, nullptr);
  auto scene = service.getCurrentScene();
  // The counter is static and shared by all services, so only its growth can be checked.
  const auto before = EditService::getEditCounter();
  {
    UpdateSection section(service);
    EXPECT_EQ(section.scene, scene);
    // Even a shared attempt fails, which shows that the section holds the lock exclusively.
    EXPECT_FALSE(service.getProjectLock().try_lock_shared());
  }
  EXPECT_EQ(EditService::getEditCounter(), before + 1);
  ASSERT_TRUE(service.getProjectLock().try_lock());
  service.getProjectLock().unlock();

  auto object = scene->addObject(0, 0, 10);
  scene->updateLayers();
  scene->focusObject = object;
  {
    UpdateSection section(service);
    section.updateLayers = true;
    // An object leaves its layer in two steps: the entry is marked and the object's layer index
    // becomes -1. With updateLayers set, closing then takes it out of the entry.
    scene->findLayerEntry(0)->objectsMovedOut = true;
    object->layerIndex = -1;
    // The focus is dropped by the closing itself, not by this flag, which is still unset here.
    EXPECT_FALSE(section.notifyFocus);
  }
  EXPECT_EQ(scene->focusObject, nullptr);
  EXPECT_TRUE(scene->getLayerEntry(0).objects.empty());
}

TEST(UpdateSection, AnExceptionInsideStillClosesIt)
{
  Undo::UndoService undo;
  EditService service(&undo, nullptr);
  auto scene = service.getCurrentScene();
  auto object = scene->addObject(0, 0, 10);
  scene->updateLayers();
  try {
    UpdateSection section(service);
    section.beginUndoStep();
    // Recorded before the change, so that the step holds the old end frame 10.
    undo.pushObjectUpdate(object);
    object->endFrame = 20;
    throw std::runtime_error("edit failed");
  } catch (const std::runtime_error&) {
  }
  // Unwinding ran the section's destructor: the step is closed but kept, so the half-done edit can
  // still be undone.
  EXPECT_FALSE(undo.isStepOpen());
  EXPECT_TRUE(undo.canUndo());
  ASSERT_TRUE(service.getProjectLock().try_lock());
  service.getProjectLock().unlock();
}

TEST(ReadSection, ReadersRunTogetherAndHoldTheirScene)
{
  Undo::UndoService undo;
  EditService service(&undo, nullptr);
  constexpr int kReaders = 4;
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kReaders; ++i)
    threads.emplace_back([&] {
      ReadSection read(service);
      int now = ++inside;
      int seen = most.load();
      // Raises the maximum without a lock. A failed exchange reloads seen: with now 2, if another
      // reader has stored 3 meanwhile, seen becomes 3 and the loop ends.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // Wait until every reader is in: they can only all get here if the lock is shared.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      // Waits on the maximum, not on inside, which falls again as soon as the first reader leaves.
      // The deadline turns an exclusive lock into a failed check instead of a hang.
      while (most.load() < kReaders && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      EXPECT_NE(read.scene, nullptr);
      --inside;
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(most.load(), kReaders);

  // A reader keeps the scene it took even when the current scene changes.
  auto first = service.getCurrentScene();
  std::weak_ptr<Scene> watch = first;
  // Drop the test's own reference, or the scene would stay alive whatever the reader does.
  first.reset();
  {
    ReadSection read(service);
    // The update section below runs on this same thread and would wait forever for the reader's
    // share of the lock. It is taken back afterwards for the reader's destructor to release.
    service.getProjectLock().unlock_shared();
    {
      UpdateSection section(service);
      // With the table emptied and another scene current, the reader is the last owner of the old
      // scene.
      service.getProject().scenes.clear();
      service.setCurrentScene(service.getProject().getOrCreateScene(0));
    }
    service.getProjectLock().lock_shared();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

#include "Event/EventService.h"

namespace {

// Records the calls that closing a section makes. The members are initialised in this order
// because the service takes the addresses of undo and events, and scene comes from the service.
struct Listeners : ::testing::Test {
  Event::EventService& events = Event::EventService::acquire();
  Undo::UndoService undo;
  EditService service{&undo, &events};
  std::shared_ptr<Scene> scene = service.getCurrentScene();
  std::vector<std::string> calls;
  int owner = 0;

  // The event service is shared and the listeners capture this fixture, so they are removed before
  // the fixture goes and its hold on the service is released.
  ~Listeners() override
  {
    events.removeListener(&owner);
    Event::EventService::release();
  }
  // Each entry starts with a number standing for its list, followed by the value passed, if there
  // is one; a null object is written as a dash.
  void listenAll()
  {
    events.objectEdited.add(&owner, [this](std::shared_ptr<Object> o) { calls.push_back(o ? "10:obj" : "10:-"); });
    events.layerRefresh.add(&owner, [this] { calls.push_back("11"); });
    events.sceneChanged.add(&owner, [this](int id) { calls.push_back("6:" + std::to_string(id)); });
    events.focusObject.add(&owner, [this](std::shared_ptr<Object> o) { calls.push_back(o ? "3:obj" : "3:-"); });
    events.cursorFrame.add(&owner, [this](int f) { calls.push_back("0:" + std::to_string(f)); });
    events.cursorLayer.add(&owner, [this](int l) { calls.push_back("4:" + std::to_string(l)); });
  }
};

} // namespace

TEST_F(Listeners, ClosingCallsTheMarkedListsInOrderWithTheStateAfterTheChange)
{
  listenAll();
  {
    UpdateSection section(service);
  }
  // A section without flags calls no list.
  EXPECT_TRUE(calls.empty());
  auto object = scene->addObject(0, 0, 9);
  {
    UpdateSection section(service);
    section.notifyCursorLayer = section.notifyCursorFrame = section.notifyFocus = true;
    section.notifyScene = section.notifyLayerEdited = section.notifyObjectEdited = true;
    section.editedObject = object;
    section.sceneId = 7;
    // Set after the flags on purpose: the listeners get 42 and 3 because the values are read at
    // closing, not when a flag is set.
    scene->cursorFrame = 42;
    scene->cursorLayer = 3;
    scene->focusObject = object;
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"10:obj", "11", "6:7", "3:obj", "0:42", "4:3"}));
}

TEST_F(Listeners, PanelsRefreshWithoutTheLockBeforeTheListsAndOnlyWhenAsked)
{
  listenAll();
  // The hooks are shared by all sections, so they are emptied at the end; they capture this
  // fixture.
  auto& hooks = UpdateSection::panelRefresh();
  auto record = [this](const char* name) {
    return [this, name](const UpdateSection&) {
      // Succeeds only if closing freed the lock before calling the panels.
      EXPECT_TRUE(service.getProjectLock().try_lock()) << name;
      service.getProjectLock().unlock();
      calls.push_back(name);
    };
  };
  hooks.settingWindow = record("setting");
  hooks.timeSetting = record("time");
  // Placed between two recording hooks: text is still expected after it, so one failing panel does
  // not stop the next.
  hooks.colorSetting = [](const UpdateSection&) { throw std::runtime_error("broken colour panel"); };
  hooks.textSetting = record("text");
  {
    UpdateSection section(service);
    section.notifyCursorFrame = true;
  }
  {
    UpdateSection section(service);
    section.refreshSettingValues = section.refreshTimeSetting = true;
    section.refreshColorSetting = section.refreshTextSetting = true;
    section.notifyCursorFrame = true;
  }
  hooks = {};
  // The first entry is from the section that asked for no panel; the rest show the second
  // section's panels coming before its list.
  EXPECT_EQ(calls, (std::vector<std::string>{"0:0", "setting", "time", "text", "0:0"}));
}

TEST_F(Listeners, AFocusedObjectThatLeftTheSceneIsAnnounced)
{
  listenAll();
  auto object = scene->addObject(0, 0, 9);
  scene->updateLayers();
  scene->focusObject = object;
  {
    UpdateSection section(service);
    section.updateLayers = true;
    scene->findLayerEntry(0)->objectsMovedOut = true;
    object->layerIndex = -1;
  }
  // No notify flag was set: dropping the focus announces itself, with a null object.
  EXPECT_EQ(calls, (std::vector<std::string>{"3:-"}));
}

TEST_F(Listeners, AThrowingListenerIsLoggedAndTheOthersStillRun)
{
  events.objectEdited.add(&owner, [](std::shared_ptr<Object>) { throw std::runtime_error("broken panel"); });
  listenAll();
  {
    UpdateSection section(service);
    section.notifyObjectEdited = true;
    section.notifyCursorFrame = true;
  }
  // No entry comes from the recorder added to the same list after the throwing listener, but the
  // later list still runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"0:0"}));
  EXPECT_TRUE(service.getProjectLock().try_lock());
  service.getProjectLock().unlock();
}

TEST_F(Listeners, AListenerMayOpenItsOwnSection)
{
  int inner = 0;
  events.objectEdited.add(&owner, [&](std::shared_ptr<Object>) {
    // Opening a section here would block on the outer one if the lists were called with the lock
    // held. It sets no flags, so the listener is not called again.
    UpdateSection again(service);
    ++inner;
  });
  {
    UpdateSection section(service);
    section.notifyObjectEdited = true;
  }
  EXPECT_EQ(inner, 1);
}

TEST(UpdateSection, WaitsWhileAReaderHoldsTheDocument)
{
  Undo::UndoService undo;
  EditService service(&undo, nullptr);
  std::atomic<bool> reading{false};
  std::atomic<bool> readerDone{false};
  std::thread reader([&] {
    ReadSection read(service);
    reading = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Set while the lock is still held, so a writer that gets in must find it true.
    readerDone = true;
  });
  while (!reading)
    std::this_thread::yield();
  {
    UpdateSection section(service);
    EXPECT_TRUE(readerDone.load());
  }
  reader.join();
}

TEST(ReadSection, NestedReadWhileAWriterWaitsDoesNotDeadlock)
{
  // A render task holds the lock shared while a job on another thread takes it shared again; a
  // writer waiting in between must not block the second reader.
  Undo::UndoService undo;
  EditService service(&undo, nullptr);
  std::atomic<bool> writerWaiting{false}, written{false};
  ReadSection outer(service);
  std::thread writer([&] {
    // Set before the section is opened, so it only tells that the writer is about to wait; hence
    // the pause below.
    writerWaiting = true;
    UpdateSection section(service);
    written = true;
  });
  while (!writerWaiting)
    std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the writer is blocked by now
  std::atomic<bool> innerRead{false};
  std::thread job([&] {
    ReadSection inner(service);
    innerRead = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!innerRead && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_TRUE(innerRead.load());
  // The outer section still holds its share, so the writer cannot have got in.
  EXPECT_FALSE(written.load());
  if (!innerRead) {
    // Deadlocked: let both go before failing, so that the test program still ends.
    service.getProjectLock().unlock_shared();
    writer.join();
    job.join();
    service.getProjectLock().lock_shared();
    return;
  }
  job.join();
  // Joining the writer with this share still held would never return.
  service.getProjectLock().unlock_shared(); // as the outer section ends
  writer.join();
  service.getProjectLock().lock_shared(); // given back to the outer section's destructor
  EXPECT_TRUE(written.load());
}
