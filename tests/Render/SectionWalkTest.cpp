// The walk of a scene: which jobs are queued in which order for clipping objects, groups, cameras
// and time controls, and the refusal of a scene that renders itself.
#include <atomic>
#include <thread>

#include "LogCapture.h"
#include "RenderTestSupport.h"

using RenderTest::journal;
using RenderTest::kBlue;
using RenderTest::kGreen;
using RenderTest::kRed;
using RenderTest::near;
using RenderTest::Pixel;
using RenderTest::RenderFixture;
using Lines = std::vector<std::string>;

namespace {

// "再帰テスト": renders a scene from its pre-input step, as a scene input does.
class SceneRenderingInput : public Effect::EffectClass<SceneRenderingInput> {
public:
  SceneRenderingInput() : EffectClass(L"再帰テスト", Effect::EffectType::Input, Effect::MediaType::Video) {}
  // Asks the worker for an image of the target scene from inside a running render; the empty
  // callback drops the result, since the attempt alone matters. An unset or expired target asks
  // for nothing.
  void preInputVideo(Render::ObjectContext& context) override
  {
    if (auto scene = target.lock())
      context.worker->renderSceneImage(scene, context.frame, [](std::shared_ptr<Media::ImageBuffer>) {});
  }
  Effect::VideoImage inputVideo(Render::ObjectContext&) override { return {}; }
  // Weak, because the test points it at the scene that holds this effect's own object: a shared
  // pointer back would close a cycle.
  std::weak_ptr<Edit::Scene> target;
};

} // namespace

TEST_F(RenderFixture, ClippingObjectCutsOutTheObjectBelowItOnly)
{
  // Carries no tag, so it adds no line to the journal; its blue shows where the clipped red is cut
  // away.
  solid(0, 1920, 1080, kBlue);
  auto clip = solid(1, 200, 200, kRed);
  clip->clipping = true;
  input(*clip).tag = "clip";
  auto clipped = solid(2, 1920, 1080, kRed);
  input(*clipped).tag = "clipped";
  auto after = solid(3, 100, 100, kGreen);
  set(output(*after).x, 500);
  input(*after).tag = "after";
  const auto frame = render();
  EXPECT_EQ(journal().take(), (Lines{"clip L1 mask f0", "clipped L2 frame f0", "after L3 frame f0"}));
  EXPECT_TRUE(near(frame.at(960, 540), kRed));
  // The 200 x 200 mask centred in 1920 x 1080 covers x 860 to 1059 and y 440 to 639, so this is
  // its last corner pixel. (850, 540) lies 10 pixels to the left of it and stays blue, although
  // the clipped object fills the frame.
  EXPECT_TRUE(near(frame.at(1059, 639), kRed));
  EXPECT_TRUE(near(frame.at(850, 540), kBlue));
  EXPECT_TRUE(near(frame.at(960, 300), kBlue));
  // Drawn after the group ended: not clipped.
  EXPECT_TRUE(near(frame.at(1460, 540), kGreen));
}

TEST_F(RenderFixture, GroupControlsGovernTheirLayerRange)
{
  struct Case {
    const char* what;
    int range;
    Lines expected;
  } cases[] = {
      {"range 2", 2, {"group L0 frame f0 outer -1", "in L1 frame f0 g0", "in L2 frame f0 g0", "in L3 frame f0"}},
      {"all", 0, {"group L0 frame f0 outer -1", "in L1 frame f0 g0", "in L2 frame f0 g0", "in L3 frame f0 g0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the objects of the previous case would be drawn again and add their lines to
    // the journal.
    scene->clearLayers();
    auto group = place(L"グループ制御", 0);
    // The range counts layers below the control: 2 at layer 0 governs layers 1 and 2, while 0 sets
    // no limit.
    dynamic_cast<RenderTest::TestGroupControl&>(*group->chain[0]).layers.value = c.range;
    for (int layer = 1; layer <= 3; ++layer)
      input(*solid(layer, 10, 10, kRed)).tag = "in";
    render();
    EXPECT_EQ(journal().take(), c.expected);
  }
  // Nested: the inner group's job runs while the outer governs, and it records the outer layer.
  scene->clearLayers();
  place(L"グループ制御", 0);
  auto inner = place(L"グループ制御", 1);
  // A range of 1 from layer 1 reaches layer 2 alone; layer 3 falls back to the outer control, left
  // at its default range.
  dynamic_cast<RenderTest::TestGroupControl&>(*inner->chain[0]).layers.value = 1;
  input(*solid(2, 10, 10, kRed)).tag = "in";
  input(*solid(3, 10, 10, kRed)).tag = "in";
  render();
  EXPECT_EQ(journal().take(), (Lines{"group L0 frame f0 outer -1", "group L1 frame f0 g0 outer 0", "in L2 frame f0 g1",
                                     "in L3 frame f0 g0"}));
}

TEST_F(RenderFixture, CameraDrawsNearestFirstTranslucentAfterOpaqueAndUnsortedAfterItCloses)
{
  auto camera = place(L"カメラ制御", 0);
  // Governs layers 1 to 4, which puts layer 5 outside the camera.
  dynamic_cast<RenderTest::TestCameraControl&>(*camera->chain[0]).layers.value = 4;
  auto translucent = solid(1, 10, 10, kRed);
  set(output(*translucent).z, -200);
  set(output(*translucent).alpha, 50);
  input(*translucent).tag = "translucent";
  input(*solid(2, 10, 10, kRed)).tag = "far";
  auto nearer = solid(3, 10, 10, kRed);
  set(output(*nearer).z, -100);
  input(*nearer).tag = "near";
  auto off = solid(4, 10, 10, kRed);
  // Inside the camera's range but opted out, so it waits until the camera closes and then draws in
  // layer order.
  off->camera = false;
  input(*off).tag = "off";
  input(*solid(5, 10, 10, kRed)).tag = "outside";
  render();
  // A smaller z is nearer: z -100 comes before the untouched "far". The translucent object has z
  // -200, the nearest of all, yet follows both because its alpha setting of 50 puts it behind the
  // opaque ones in the order.
  EXPECT_EQ(journal().take(), (Lines{"camera open L0 frame f0", "near L3 frame f0 cam", "far L2 frame f0 cam",
                                     "translucent L1 frame f0 cam", "camera close L0 frame f0 cam", "off L4 frame f0",
                                     "outside L5 frame f0"}));
}

TEST_F(RenderFixture, TimeControlRetimesItsRangeOnly)
{
  place(L"時間制御(オブジェクト)", 2);
  for (int layer : {1, 3, 4})
    input(*solid(layer, 10, 10, kRed)).tag = "in";
  render(10);
  // With its default settings the control on layer 2 turns frame 10 into 15 for layer 3; layers 1
  // and 4 keep the scene's own frame.
  EXPECT_EQ(journal().take(), (Lines{"in L1 frame f10", "in L3 frame f15", "in L4 frame f10"}));
}

TEST_F(RenderFixture, SceneThatRendersItselfIsRefusedWithItsBackground)
{
  registry->registerEffect<SceneRenderingInput>();
  scene->background = {0, 0, 1, 1};
  auto self = place(L"再帰テスト", 0);
  dynamic_cast<SceneRenderingInput&>(*self->chain[0]).target = scene;
  solid(1, 100, 100, kRed);
  TestSupport::LogCapture log;
  const auto frame = render();
  const auto warnings = log.at("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text, "recursive scene. index=1 num=1");
  EXPECT_EQ(warnings[0].place, "Render::RenderWorkerBase::RenderSection::RenderSection");
  // The refusal stops the inner rendering alone: the outer frame still gets its background and the
  // object on layer 1.
  EXPECT_TRUE(near(frame.at(960, 540), kRed));
  EXPECT_TRUE(near(frame.at(10, 10), kBlue));
  // A key left behind would make this thread's next render of the scene look like a recursion.
  EXPECT_EQ(worker->sceneCount(), 0u);
}

TEST_F(RenderFixture, SceneKeysAreKeptPerThread)
{
  // Another thread rendering the same scene (the audio side renders on its own threads) is no
  // recursion, and its keys are not cleared by this thread's tasks.
  std::atomic<int> step{0};
  // The step counter orders the threads: 1 means this one holds the scene's key, 2 that the main
  // thread has rendered and cleared its own. EXPECT rather than ASSERT, since an early return
  // before step 1 would leave the main thread spinning.
  std::thread other([&] {
    EXPECT_TRUE(worker->enterScene(1));
    step = 1;
    while (step != 2)
      std::this_thread::yield();
    // Refused because this thread still holds the key, which the main thread's clearScenes() must
    // not have removed.
    EXPECT_FALSE(worker->enterScene(1));
    worker->clearScenes();
  });
  while (step != 1)
    std::this_thread::yield();
  TestSupport::LogCapture log;
  solid(0, 100, 100, kRed);
  EXPECT_TRUE(near(render().at(960, 540), kRed));
  worker->clearScenes();
  step = 2;
  other.join();
  EXPECT_TRUE(log.at("WARN").empty());
}

TEST_F(RenderFixture, BeforeFrameRenderStopsAtItsLayerAndHoldsTheTimeAtEachObjectsEnd)
{
  input(*solid(0, 100, 100, kRed, 0, 50)).tag = "short";
  input(*solid(1, 100, 100, kRed, 0, 99)).tag = "long";
  input(*solid(2, 100, 100, kRed, 0, 99)).tag = "beyond";
  place(L"時間制御(オブジェクト)", 1); // moved to layer 3 below: ignored when nested
  // The control was placed last on layer 1, so back() picks it and not "long".
  scene->setObjectLayer(scene->getLayerEntry(1).objects.back(), 3);
  scene->updateLayers();
  input(*solid(4, 100, 100, kGreen, 0, 99)).tag = "after time control";
  // The last argument is the highest layer drawn, itself included. A working control on layer 3
  // would retime layer 4, so its f50 shows that the control was ignored.
  auto buffer = worker->renderSceneFrame(scene, 50, 50.7, 4);
  // The drawing runs as tasks on the object thread; the journal is complete once they are done.
  worker->objectThread().waitTasks();
  auto* frame = dynamic_cast<Render::RenderVideoWorker::RenderingBuffer*>(buffer.get());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->width(), 1920u);
  EXPECT_EQ(journal().take(), (Lines{"short L0 frame f50 h50", "long L1 frame f50 h50", "beyond L2 frame f50 h50",
                                     "after time control L4 frame f50 h50"}));
  buffer = worker->renderSceneFrame(scene, 50, 50, 1);
  worker->objectThread().waitTasks();
  EXPECT_EQ(journal().take(), (Lines{"short L0 frame f50 h50", "long L1 frame f50 h50"}));
}
