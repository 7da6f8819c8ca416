/*
 * Keeps the project's scenes in a hash map keyed by id and takes their order from each scene's
 * displayOrder. The map has no useful order of its own, so getSceneList sorts a copy whenever a
 * list is needed. The two move functions raise the orders of later scenes to make room and can
 * leave gaps, which renumberSceneOrders closes again. Scene id 0 is the root: it sorts first and
 * can be neither moved nor deleted singly.
 */
#include "Edit/Project.h"

#include <algorithm>
#include <limits>

#include "Edit/Scene.h"

namespace Edit {

Project::Project() = default;
Project::~Project() { clear(); }

std::shared_ptr<Scene> Project::findScene(int id) const
{
  auto it = scenes.find(id);
  return it == scenes.end() ? nullptr : it->second;
}

int Project::nextOrder() const
{
  if (scenes.empty())
    return 0;
  int highest = 0;
  // The flag lets the first scene set the maximum even when its order is negative: orders -5 and
  // -3 give -2, not 1.
  bool first = true;
  for (const auto& [id, scene] : scenes) {
    if (first || scene->displayOrder > highest)
      highest = scene->displayOrder;
    first = false;
  }
  // An order read from a file can be the largest int: the next one stays there (ties go by id).
  return highest == std::numeric_limits<int>::max() ? highest : highest + 1;
}

std::shared_ptr<Scene> Project::getOrCreateScene(int id)
{
  if (auto scene = findScene(id))
    return scene;
  // Order 0 is the root scene's, as the renumbering of a load leaves it: a scene made after a load
  // (the scene a file shows but lacks) then keeps its place through the next save and load.
  auto scene = std::make_shared<Scene>(id, id == 0 ? 0 : std::max(nextOrder(), 1));
  scenes.emplace(id, scene);
  return scene;
}

int Project::getNewSceneId() const
{
  // Takes the lowest free id above the root's: with 0, 1 and 3 present the answer is 2. Nothing is
  // reserved, so a second call before the scene is made returns the same id.
  int id = 1;
  while (scenes.count(id))
    ++id;
  return id;
}

void Project::deleteScene(int id)
{
  if (id == 0 || id == currentSceneId)
    return;
  auto it = scenes.find(id);
  if (it == scenes.end())
    return;
  // Erasing drops only the map's reference; the clipboard may still hold the scene, so its layers
  // are emptied explicitly.
  it->second->clearLayers();
  scenes.erase(it);
}

std::vector<std::shared_ptr<Scene>> Project::getSceneList() const
{
  std::vector<std::shared_ptr<Scene>> list;
  list.reserve(scenes.size());
  for (const auto& [id, scene] : scenes)
    list.push_back(scene);
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    // The root comes first whatever its order. The id settles equal orders, since the map's
    // iteration order would otherwise show through the stable sort.
    if ((a->id == 0) != (b->id == 0))
      return a->id == 0;
    if (a->displayOrder != b->displayOrder)
      return a->displayOrder < b->displayOrder;
    return a->id < b->id;
  });
  return list;
}

int Project::orderOf(const std::shared_ptr<Scene>& target) const { return target ? target->displayOrder : nextOrder(); }

void Project::moveSceneOrderBefore(const std::shared_ptr<Scene>& scene, const std::shared_ptr<Scene>& target)
{
  // Nothing may stand before the root, so this becomes a move to just after it.
  if (target && target->id == 0) {
    moveSceneOrderAfter(scene, target);
    return;
  }
  if (!scene || scene->id == 0)
    return;
  // Read before the loop, which shifts the target as well. Moving C before B in A=1, B=2, C=3
  // gives n = 2, raises B to 3 and C to 4, then sets C to 2. Without a target, n is past the last
  // order and nothing shifts.
  const int n = orderOf(target);
  for (auto& [id, s] : scenes)
    if (id != 0 && s->displayOrder >= n)
      s->displayOrder += 1;
  scene->displayOrder = n;
}

void Project::moveSceneOrderAfter(const std::shared_ptr<Scene>& scene, const std::shared_ptr<Scene>& target)
{
  if (!scene || scene->id == 0)
    return;
  const int n = orderOf(target);
  for (auto& [id, s] : scenes)
    if (id != 0 && s->displayOrder > n)
      s->displayOrder += 1;
  scene->displayOrder = n + 1;
}

std::shared_ptr<Scene> Project::getClipboardScene() const
{
  if (!sceneClipboard)
    return nullptr;
  // Looked up by id again, so a clipboard scene that was deleted from the project gives null.
  return findScene(sceneClipboard->id);
}

void Project::clear()
{
  for (auto& [id, scene] : scenes)
    scene->clearLayers();
  pluginData.clear();
  scenes.clear();
  sceneClipboard.reset();
  currentSceneId = 0;
  filePath.clear();
}

void Project::renumberSceneOrders()
{
  auto list = getSceneList();
  // The root uses up no number: orders 0, 4, 9 become 0, 1, 2.
  int next = 1;
  for (auto& scene : list)
    scene->displayOrder = scene->id == 0 ? 0 : next++;
}

} // namespace Edit
