#pragma once
// The part both render workers share: the scene keys whose render section is running. A section
// enters its scene's key on start and leaves it at its end; a key that is already there is a scene
// reached again inside its own render, which the section refuses. The keys are kept per thread:
// every nested render runs on the thread that asked for it, and each top-level task clears only
// its own thread's keys, so a task on one thread never hides a recursion on another.
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace Render {

class RenderWorkerBase {
public:
  RenderWorkerBase() = default;
  virtual ~RenderWorkerBase() = default;
  RenderWorkerBase(const RenderWorkerBase&) = delete;
  RenderWorkerBase& operator=(const RenderWorkerBase&) = delete;

  // Inserts the key; false when it was there already.
  bool enterScene(std::int32_t key);
  // Erases the key; a key that is not there is ignored.
  void leaveScene(std::int32_t key);
  // Empties the calling thread's keys (start of a top-level task).
  void clearScenes();
  // Number of keys of the calling thread.
  std::size_t sceneCount() const;
  // Whether the calling thread's render is inside the scene of the key.
  bool hasScene(std::int32_t key) const;

  // Holds a scene key for one render section and leaves it however the section ends.
  class SceneKey {
  public:
    SceneKey(RenderWorkerBase& worker, std::int32_t key);
    ~SceneKey();
    SceneKey(const SceneKey&) = delete;
    SceneKey& operator=(const SceneKey&) = delete;
    bool entered() const { return entered_; }

  private:
    RenderWorkerBase& worker_;
    std::int32_t key_;
    bool entered_;
  };

  // One evaluation pass of a scene at a frame (video: RenderSection.h).
  class RenderSection;

private:
  mutable std::mutex mutex_;
  std::unordered_map<std::thread::id, std::unordered_set<std::int32_t>> keys_;
};

} // namespace Render
