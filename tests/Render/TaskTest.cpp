// Render tasks of the current scene: coalesced previews, skipped late playback frames, frames read
// while the next renders, anchors only in previews (with the clipping objects' tint), the frame handed to the task thread, the
// VRAM cache's frame count, previews giving way to edits, and the focus read by the handles.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <QImage>

#include "Anchor/AnchorFlags.h"
#include "Cache/CacheService.h"
#include "Edit/EditService.h"
#include "Edit/UpdateSection.h"
#include "Effect/Input/MediaInputs.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Media/Image/ImageBuffer.h"
#include "MediaTestSupport.h"
#include "RenderTestSupport.h"
#include "Sync/Event.h"
#include "TestSupport.h"
#include "WorkerFixture.h"

using RenderTest::near;
using RenderTest::Pixel;

namespace {

class TaskFixture : public RenderTest::WorkerFixture {
protected:
  struct Result {
    int frame;
    std::size_t anchors;
    Pixel centre;
  };
  // Records every callback with its frame, its anchor count and the frame's centre pixel.
  Render::RenderVideoWorker::FrameCallback recorder()
  {
    return [this](std::int32_t frame, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors) {
      const RenderTest::Frame image = RenderTest::decode(buffer.copyToImage());
      std::lock_guard lock(mutex);
      results.push_back({frame, anchors.items.size(), image.at(image.width / 2, image.height / 2)});
    };
  }
  std::vector<Result> finish()
  {
    worker->taskThread().waitTasks();
    std::lock_guard lock(mutex);
    return std::exchange(results, {});
  }

  std::mutex mutex;
  std::vector<Result> results;
};

} // namespace

TEST_F(TaskFixture, NewestWaitingPreviewReplacesTheOthersAndLatePlaybackIsSkipped)
{
  solid(1, 100, 100, {0, 1, 0, 1});
  Sync::Event started, gate;
  worker->requestRenderingFrame(Render::RenderTaskType::Preview, 1, [&](std::int32_t, auto&, auto&) {
    started.set();
    gate.wait();
  });
  started.wait();
  worker->requestRenderingFrame(Render::RenderTaskType::Preview, 2, recorder());
  worker->requestRenderingFrame(Render::RenderTaskType::OneOff, 4, recorder());
  worker->requestRenderingFrame(Render::RenderTaskType::Preview, 3, recorder());
  worker->skipMark = 12;
  worker->requestRenderingFrame(Render::RenderTaskType::Playback, 10, recorder());
  worker->requestRenderingFrame(Render::RenderTaskType::Playback, 12, recorder());
  TestSupport::LogCapture log;
  gate.set();
  const auto done = finish();
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0].frame, 4);
  EXPECT_EQ(done[1].frame, 3);
  EXPECT_EQ(done[2].frame, 12);
  for (const auto& r : done)
    EXPECT_TRUE(near(r.centre, {0, 1, 0, 1})) << r.frame;
  bool logged = false;
  for (const auto& line : log.at("VERBOSE"))
    logged |= line.text.rfind("rendered video frame [3] ", 0) == 0 && line.text.find(" ms") != std::string::npos;
  EXPECT_TRUE(logged);
}

// Frames whose callbacks only read pixels are handed over while the next queued frame renders, or
// by the delivery behind it when that frame does not render (here: playback frames behind the
// clock); every callback runs in request order before a later barrier, as with the overlap off.
TEST_F(TaskFixture, FramesReadWhileTheNextRendersArriveInOrder)
{
  using Kind = Render::RenderTaskType;
  using Use = Render::RenderVideoWorker::FrameUse;
  solid(1, 100, 100, {0, 1, 0, 1});
  for (const bool overlap : {true, false}) {
    worker->overlapFrames = overlap;
    worker->overlappedFrames = 0;
    Sync::Event started, gate;
    worker->requestRenderingFrame(Kind::Preview, 0, [&](std::int32_t, auto&, auto&) {
      started.set();
      gate.wait();
    });
    started.wait();
    for (int f = 1; f <= 4; ++f)
      worker->requestRenderingFrame(Kind::OneOff, f, recorder(), Use::ReadPixels);
    worker->skipMark = 100;
    worker->requestRenderingFrame(Kind::Playback, 5, recorder(), Use::ReadPixels);
    worker->requestRenderingFrame(Kind::Playback, 6, recorder(), Use::ReadPixels);
    gate.set();
    // A barrier queued behind a frame keeps it from waiting for the next: the barrier comes last.
    for (int tries = 0; tries < 2000; ++tries) {
      {
        std::lock_guard lock(mutex);
        if (results.size() == 4)
          break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto done = finish();
    ASSERT_EQ(done.size(), 4u) << overlap;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(done[i].frame, i + 1) << overlap;
      EXPECT_TRUE(near(done[i].centre, {0, 1, 0, 1})) << overlap << " " << i;
    }
    EXPECT_EQ(worker->overlappedFrames.load(), overlap ? 3u : 0u);
    worker->skipMark = 0;
  }
}

// Frames that take turns in two buffers, each cleared while the other's frame draws, give the
// frames of one buffer cleared as each frame starts: moving, turning and shrinking images, frames
// that draw nothing, over the transparent clear and over a background, as previews one at a time
// and as frames queued together (read while the next renders); both the float frames and the
// 8-bit captures, which read only what was written.
TEST_F(TaskFixture, FramesClearedAheadInTwoBuffersGiveTheFramesOfOne)
{
  using Kind = Render::RenderTaskType;
  using Use = Render::RenderVideoWorker::FrameUse;
  const auto move = [this](Effect::EffectItemNumber& item, double from, double to) {
    item.setMovement(registry->findMovement(L"直線移動").movement.get());
    item.setPointCount(2);
    item.setValue(from, 0);
    item.setValue(to, 1);
  };
  auto moved = solid(0, 800, 400, {1, 0, 0, 1}, 0, 9);
  move(output(*moved).x, -500, 700.5);
  move(output(*moved).y, -200.5, 300);
  auto turned = solid(1, 600, 400, {0, 1, 0, 1}, 0, 9);
  move(output(*turned).x, 400.25, -600);
  move(output(*turned).rotationZ, 20, 110);
  auto shrunk = solid(2, 900, 500, {0.25f, 0.5f, 1, 0.5f}, 2, 6);
  move(output(*shrunk).scale, 100, 30);
  // Frames 10 and 11 draw nothing; frame 3 again after them.
  const std::vector<int> sequence{0, 1, 2, 3, 4, 6, 9, 10, 11, 3, 5};
  std::mutex captured;
  std::vector<std::vector<std::uint8_t>> frames[2];
  Media::FrameCaptureHolder holder;
  const auto read = [&](bool ahead) {
    return [&, ahead](std::int32_t, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
      std::vector<std::uint8_t> bits;
      const auto image = buffer.copyToImage();
      for (std::uint32_t y = 0; y < image->height(); ++y)
        bits.insert(bits.end(), image->row(y), image->row(y) + image->width() * 8);
      Media::captureFrameImage(holder, buffer);
      for (std::uint32_t y = 0; y < holder.image->height(); ++y)
        bits.insert(bits.end(), holder.image->row(y), holder.image->row(y) + holder.image->width() * 4);
      std::lock_guard lock(captured);
      frames[ahead].push_back(std::move(bits));
    };
  };
  for (const bool ahead : {false, true}) {
    Render::RenderVideoWorker::setClearAhead(ahead);
    for (const bool background : {false, true}) {
      scene->background = background ? std::array<float, 4>{0, 0, 1, 0.5f} : std::array<float, 4>{};
      for (const int frame : sequence) {
        worker->requestRenderingFrame(Kind::Preview, frame, read(ahead));
        worker->taskThread().waitTasks();
      }
      worker->overlappedFrames = 0;
      const std::size_t expected = frames[ahead].size() + sequence.size();
      // Held until every frame is queued.
      Sync::Event gate;
      worker->requestRenderingFrame(Kind::OneOff, 0, [&](std::int32_t, auto&, auto&) { gate.wait(); });
      for (const int frame : sequence)
        worker->requestRenderingFrame(Kind::OneOff, frame, read(ahead), Use::ReadPixels);
      gate.set();
      // A barrier queued behind a frame keeps it from waiting for the next: the barrier comes last.
      for (int tries = 0; tries < 4000; ++tries) {
        {
          std::lock_guard lock(captured);
          if (frames[ahead].size() == expected)
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      worker->taskThread().waitTasks();
      EXPECT_GT(worker->overlappedFrames.load(), 0u);
    }
  }
  Render::RenderVideoWorker::setClearAhead(true);
  ASSERT_EQ(frames[0].size(), 4 * sequence.size());
  ASSERT_EQ(frames[1].size(), frames[0].size());
  for (std::size_t f = 0; f < frames[0].size(); ++f)
    EXPECT_TRUE(frames[0][f] == frames[1][f]) << "frame " << f;
  // The frames moved: the first two differ.
  EXPECT_FALSE(frames[0][0] == frames[0][1]);
}

TEST_F(TaskFixture, OnlyPreviewsCollectAnchorsAndTintTheClippingObjects)
{
  place(L"グループ制御", 0);
  solid(1, 100, 100, {0, 1, 0, 1})->clipping = true;
  solid(2, 400, 400, {0, 1, 0, 1});
  worker->requestRenderingFrame(Render::RenderTaskType::Preview, 0, recorder());
  worker->requestRenderingFrame(Render::RenderTaskType::Playback, 0, recorder());
  worker->requestRenderingFrame(Render::RenderTaskType::OneOff, 0, recorder());
  auto done = finish();
  ASSERT_EQ(done.size(), 3u);
  // The group's dot; each output's outline and centre mark; the clipped object's icon.
  EXPECT_EQ(done[0].anchors, 6u);
  EXPECT_EQ(done[1].anchors, 0u);
  EXPECT_EQ(done[2].anchors, 0u);
  // "ClippingObjectMask" ff000080 over the clipped object, in previews only.
  const float a = 128.0f / 255.0f;
  EXPECT_TRUE(near(done[0].centre, {a, 1 - a, 0, 1}));
  EXPECT_TRUE(near(done[1].centre, {0, 1, 0, 1}));
  Render::RenderVideoWorker::write(worker->VisibleClippingObject, 0);
  worker->requestRenderingFrame(Render::RenderTaskType::Preview, 0, recorder());
  done = finish();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(near(done[0].centre, {0, 1, 0, 1}));
}

TEST_F(TaskFixture, EveryFrameTaskStartsANewVramFrame)
{
  MediaTest::Services services;
  TestSupport::TempDir dir;
  QImage still(100, 50, QImage::Format_RGBA8888);
  still.fill(QColor(255, 0, 0, 255));
  ASSERT_TRUE(still.save(QString::fromStdString((dir / "red.png").string())));
  auto image = place(L"画像ファイル", 0);
  dynamic_cast<Effect::ImageLoad&>(*image->chain.at(0)).file.path = MediaTest::wide(dir / "red.png");
  Cache::VramCache& vram = services.caches().getVramCache();
  // Each frame hands out the one image: its bytes count for that frame and become the last
  // frame's at the next task (the budget that chooses cached copies or direct uploads).
  const std::uint64_t bytes = 100u * 50u * 8u;
  for (int frame : {1, 2, 3}) {
    worker->requestRenderingFrame(Render::RenderTaskType::OneOff, frame, recorder());
    ASSERT_EQ(finish().size(), 1u);
    EXPECT_EQ(vram.getFrameBytes(), bytes) << frame;
    EXPECT_EQ(vram.getLastFrameBytes(), frame == 1 ? 0u : bytes) << frame;
  }
}

// An edit that waits for the project lock while a frame renders: a preview drops its frame between
// two objects and renders it again with what the edit wrote, or leaves it to a newer request;
// playback and one-off frames are rendered whole before the edit gets in.
TEST_F(TaskFixture, APreviewGivesWayToAWaitingEditOtherFramesDoNot)
{
  using Kind = Render::RenderTaskType;
  struct Case {
    Kind kind;
    bool newerPreview; // requested during the edit
    int drawnBeforeEdit;
    int frame;
    Pixel centre;
  };
  constexpr int kObjects = 12;
  const Case cases[] = {
      {Kind::Preview, false, 1, 0, RenderTest::kRed},
      {Kind::Preview, true, 1, 7, RenderTest::kRed},
      {Kind::Playback, false, kObjects, 0, RenderTest::kGreen},
      {Kind::OneOff, false, kObjects, 0, RenderTest::kGreen},
  };
  std::atomic<int> drawn{0};
  Sync::Event started;
  std::vector<std::shared_ptr<Edit::Object>> objects;
  for (int layer = 0; layer < kObjects; ++layer) {
    objects.push_back(solid(layer, 100, 100, RenderTest::kGreen));
    // The first object of a frame is held until the edit waits: a slow frame.
    input(*objects.back()).during = [&] {
      if (drawn.fetch_add(1) != 0)
        return;
      started.set();
      for (int i = 0; i < 5000 && edit->getProjectLock().waitingWriters() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    input(*objects.back()).color = RenderTest::kGreen;
    drawn = 0;
    started.reset();
    worker->requestRenderingFrame(c.kind, 0, recorder());
    started.wait();
    int drawnBeforeEdit = 0;
    {
      Edit::UpdateSection section(*edit);
      drawnBeforeEdit = drawn.load();
      input(*objects.back()).color = RenderTest::kRed;
      if (c.newerPreview)
        worker->requestRenderingFrame(Kind::Preview, 7, recorder());
    }
    const auto done = finish();
    EXPECT_EQ(drawnBeforeEdit, c.drawnBeforeEdit);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].frame, c.frame);
    EXPECT_TRUE(near(done[0].centre, c.centre));
  }
}

// The UI thread moves the focus outside update sections while previews read it for the handles.
TEST_F(TaskFixture, HandlesFollowTheFocusSetWhilePreviewsRender)
{
  auto object = solid(0, 100, 100, RenderTest::kGreen);
  // The handles of the frame drawn only for a selected object (all of them unless focused).
  auto selectedOnly = [&] {
    std::atomic<int> count{-1};
    worker->requestRenderingFrame(Render::RenderTaskType::Preview, 0,
                                  [&](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList& anchors) {
                                    int n = 0;
                                    for (const auto& item : anchors.items)
                                      n += (item.flags & Anchor::AnchorFlags::kSelectedOnly) != 0;
                                    count = n;
                                  });
    worker->taskThread().waitTasks();
    return count.load();
  };
  EXPECT_EQ(selectedOnly(), 2);
  edit->setFocusObject(object);
  EXPECT_EQ(selectedOnly(), 0);
  for (int i = 0; i < 40; ++i) {
    worker->requestRenderingFrame(Render::RenderTaskType::Preview, 0, [](std::int32_t, auto&, auto&) {});
    edit->setFocusObject(i % 2 ? object : nullptr);
  }
  edit->setFocusObject(nullptr);
  EXPECT_EQ(selectedOnly(), 2);
}
