// A script's handles on the real preview road: an animation script on the focused object places
// its points in a preview frame, and none in playback or for an object without the focus.
#include <mutex>
#include <string>
#include <vector>

#include "Anchor/AnchorFlags.h"
#include "Anchor/AnchorList.h"
#include "Edit/EditService.h"
#include "Effect/Script/ScriptEffects.h"
#include "GpuTestSupport.h"
#include "Plugin/Script/ScriptService.h"
#include "RenderTestSupport.h"
#include "WorkerFixture.h"

namespace {

class ScriptAnchorRender : public RenderTest::ScriptWorkerFixture {
protected:
  // The names of the script points of one frame of the kind.
  std::vector<std::string> scriptPoints(Render::RenderTaskType kind)
  {
    std::vector<std::string> names;
    std::mutex mutex;
    worker->requestRenderingFrame(kind, 0, [&](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList& anchors) {
      std::lock_guard lock(mutex);
      for (const auto& item : anchors.items)
        if (item.flags & Anchor::AnchorFlags::kScriptPoint2D)
          names.push_back(item.name + ":" + std::to_string(item.id));
    });
    worker->taskThread().waitTasks();
    std::lock_guard lock(mutex);
    return names;
  }
};

} // namespace

TEST_F(ScriptAnchorRender, OnlyTheFocusedObjectsPreviewShowsTheScriptsPoints)
{
  auto prototype = std::make_shared<Effect::ScriptFilter>(L"points");
  prototype->loadScript({L"points", "--dialog:Points,pos={0,0,50,50};\nobj.setanchor('pos', 2, 'line')\n"}, L"/tmp",
                        nullptr, nullptr);
  auto object = solid(1, 100, 100, {0, 1, 0, 1});
  object->chain.push_back(prototype->create());
  edit->setFocusObject(object);

  EXPECT_EQ(scriptPoints(Render::RenderTaskType::Preview), (std::vector<std::string>{"pos:0", "pos:1"}));
  EXPECT_TRUE(scriptPoints(Render::RenderTaskType::Playback).empty());
  edit->setFocusObject(nullptr);
  EXPECT_TRUE(scriptPoints(Render::RenderTaskType::Preview).empty());
}
