/*
 * Tracks which scenes each thread is rendering, in one mutex-guarded map from thread id to key
 * set. A SceneKey enters its key on construction and leaves it on destruction, which must happen
 * on the same thread because the set is picked by the calling thread's id.
 */
#include "Render/RenderWorkerBase.h"

namespace Render {

bool RenderWorkerBase::enterScene(std::int32_t key)
{
  std::lock_guard lock(mutex_);
  return keys_[std::this_thread::get_id()].insert(key).second;
}

void RenderWorkerBase::leaveScene(std::int32_t key)
{
  std::lock_guard lock(mutex_);
  const auto found = keys_.find(std::this_thread::get_id());
  if (found == keys_.end())
    return;
  found->second.erase(key);
  // Dropping an emptied set keeps the ids of finished threads from piling up in the map.
  if (found->second.empty())
    keys_.erase(found);
}

void RenderWorkerBase::clearScenes()
{
  std::lock_guard lock(mutex_);
  keys_.erase(std::this_thread::get_id());
}

std::size_t RenderWorkerBase::sceneCount() const
{
  std::lock_guard lock(mutex_);
  const auto found = keys_.find(std::this_thread::get_id());
  return found == keys_.end() ? 0 : found->second.size();
}

bool RenderWorkerBase::hasScene(std::int32_t key) const
{
  std::lock_guard lock(mutex_);
  const auto found = keys_.find(std::this_thread::get_id());
  return found != keys_.end() && found->second.count(key) != 0;
}

RenderWorkerBase::SceneKey::SceneKey(RenderWorkerBase& worker, std::int32_t key)
    : worker_(worker), key_(key), entered_(worker.enterScene(key))
{}

RenderWorkerBase::SceneKey::~SceneKey()
{
  // A refused key belongs to an outer section, which still needs it.
  if (entered_)
    worker_.leaveScene(key_);
}

} // namespace Render
