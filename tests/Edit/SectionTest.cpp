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
  const auto before = EditService::getEditCounter();
  {
    UpdateSection section(service);
    EXPECT_EQ(section.scene, scene);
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
    scene->findLayerEntry(0)->objectsMovedOut = true;
    object->layerIndex = -1;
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
    undo.pushObjectUpdate(object);
    object->endFrame = 20;
    throw std::runtime_error("edit failed");
  } catch (const std::runtime_error&) {
  }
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
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // Wait until every reader is in: they can only all get here if the lock is shared.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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
  first.reset();
  {
    ReadSection read(service);
    service.getProjectLock().unlock_shared();
    {
      UpdateSection section(service);
      service.getProject().scenes.clear();
      service.setCurrentScene(service.getProject().getOrCreateScene(0));
    }
    service.getProjectLock().lock_shared();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}
