// The preview's work on the UI thread: a rendered 1080p frame handed to the screen (the 8-bit
// copy made opaque and drawn fitted into the image view), the update and hit test of 1,000
// handles, one drag step while a render that takes 100 ms reads the document, and the wait of an
// edit for the project lock while the render worker draws a 100 ms frame. Goals: hand-off within
// 3 ms, handles within 1 ms, a drag step and an edit's wait far below the render time.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <shared_mutex>
#include <thread>

#include "Anchor/AnchorView.h"
#include "BenchServices.h"
#include "Component/Preview/PreviewEditComponent.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectClass.h"
#include "Effect/Output/OutputEffects.h"
#include "Event/EventService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Image/PixelFormat.h"
#include "Render/RenderService.h"
#include "Render/RenderVideoWorker.h"
#include "Setting/SettingService.h"
#include "Sync/Event.h"
#include "Undo/UndoService.h"

namespace {

QGuiApplication& application()
{
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_preview";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

// Arg 0: the whole hand-off of the screen's capture (opaque B8G8R8X8 rows, shown without a copy);
// 1: only its bitmap; 2: only the bitmap of an R8G8B8A8 capture (a frame of 8-bit composition),
// made opaque by a copy.
void BM_FrameHandOff1080p(benchmark::State& state)
{
  application();
  const std::uint32_t format = state.range(0) == 2 ? Media::FORMAT_R8G8B8A8_UNORM : Media::FORMAT_B8G8R8X8_UNORM;
  auto frame = std::make_shared<Media::ImageBuffer>(format);
  frame->allocate(1920, 1080, Media::ImageBuffer::getDefaultPitchSize(format, 1920));
  for (std::uint32_t i = 0; i < frame->pitch() * 1080; ++i)
    frame->data()[i] = std::uint8_t(i * 7);
  QImage screen(1174, 660, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    const QImage bitmap = Component::PreviewEditComponent::makeBitmap(frame);
    if (state.range(0) != 0) {
      benchmark::DoNotOptimize(bitmap.constBits());
      continue;
    }
    QPainter p(&screen);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, 1174, 660), bitmap);
    benchmark::DoNotOptimize(screen.constBits());
  }
}
BENCHMARK(BM_FrameHandOff1080p)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_UpdateAndHitTest1000Handles(benchmark::State& state)
{
  class Owner : public Effect::EffectBase {
  public:
    Owner() : EffectBase(L"owner", Effect::EffectType::Output, Effect::MediaType::Video) {}
    std::shared_ptr<EffectBase> create() override { return std::make_shared<Owner>(); }
  };
  Anchor::AnchorView view(nullptr, nullptr);
  view.view = {0, 82, 1174, 742};
  std::vector<Anchor::AnchorItem> items(1000);
  auto effect = std::make_shared<Owner>();
  for (int i = 0; i < 1000; ++i) {
    Anchor::AnchorItem& item = items[std::size_t(i)];
    const float x = float(i % 40) / 20 - 1, y = float(i / 40) / 12.5f - 1;
    item.effect = effect;
    item.id = i;
    if (i % 2) {
      item.kind = 9;
      item.points = {{x, y}, {x + 0.05f, y}, {x + 0.05f, y + 0.05f}, {x, y + 0.05f}};
    } else {
      item.kind = 8;
      item.points = {{x, y}};
    }
  }
  for (auto _ : state) {
    view.items = std::vector<Anchor::AnchorItem>();
    for (const auto& item : items) {
      Anchor::AnchorItem& copy = view.items.emplace_back();
      copy.kind = item.kind;
      copy.effect = item.effect;
      copy.id = item.id;
      copy.points = item.points;
    }
    view.updateAnchors();
    for (int k = 0; k < 10; ++k)
      benchmark::DoNotOptimize(view.hitTest(100 + 90 * k, 400));
  }
}
BENCHMARK(BM_UpdateAndHitTest1000Handles)->Unit(benchmark::kMicrosecond);

// A drag step of one object's handle while a render thread holds the document for 100 ms of
// every 101: arg 0 the preview's way (the step is put off while the document is read), arg 1 a
// step that waits for the lock.
void BM_DragStepWhileRendering(benchmark::State& state)
{
  application();
  Setting::SettingService::acquire();
  Event::EventService::acquire();
  Undo::UndoService& undo = Undo::UndoService::acquire();
  Edit::EditService& edit = Edit::EditService::acquire();
  {
    Edit::Scene& scene = *edit.getCurrentScene();
    auto object = scene.addObject(0, 0, 99);
    auto output = std::make_shared<Effect::VideoOutput>();
    object->chain = {output, output};
    Anchor::AnchorView view(&edit, &undo);
    view.view = {0, 0, 960, 540};
    Anchor::AnchorItem& item = view.items.emplace_back();
    item.kind = 8;
    item.id = 100000000;
    item.object = object;
    item.effect = output;
    item.points = {{0, 0}};
    item.dragMatrix = Media::scaling(1 / 960.0f, -1 / 540.0f, 1);
    item.pointA = item.pointB = {0, 0, 0, 1};
    view.updateAnchors();
    view.setHoverAnchor(&view.items[0]);
    view.pressLeft(480, 270, {});
    std::atomic<bool> stop{false}, reading{false};
    std::thread render([&] {
      while (!stop) {
        {
          std::shared_lock lock(edit.getProjectLock());
          reading = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    while (!reading)
      std::this_thread::yield();
    const bool wait = state.range(0) == 1;
    int offset = 0;
    for (auto _ : state) {
      // Mouse moves come about every 16 ms.
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      state.ResumeTiming();
      ++offset;
      if (wait) {
        view.dragAnchors(offset, 0, false); // put off while the render reads ...
        view.applyDrag(true);               // ... then waited for
      } else {
        view.dragAnchors(offset, 0, false);
      }
    }
    stop = true;
    render.join();
    view.releasePress();
  }
  Edit::EditService::release();
  Undo::UndoService::release();
  Event::EventService::release();
  Setting::SettingService::release();
}
BENCHMARK(BM_DragStepWhileRendering)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

// An input whose job takes 10 ms: ten of them make a 100 ms frame.
class SlowInput : public Effect::EffectClass<SlowInput> {
public:
  SlowInput() : EffectClass(L"bench slow input", Effect::EffectType::Input, Effect::MediaType::Video) {}
  Effect::VideoImage inputVideo(Render::ObjectContext&) override
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto image = std::make_shared<Media::ResourceBuffer>(64u, 64u);
    const float white[4] = {1, 1, 1, 1};
    image->clear(white);
    return image;
  }
};

// The time an edit (an update section on the UI thread) waits for the project lock when it
// starts 30 ms into a 100 ms frame of the render worker: arg 0 a frame rendered whole (one-off,
// as every frame was before previews gave way), arg 1 a preview frame, which gives way.
void BM_EditWaitWhileRendering(benchmark::State& state)
{
  application();
  Bench::Services services;
  Edit::EditService& edit = *Edit::EditService::Get();
  Render::RenderVideoWorker& worker = Render::RenderService::Get()->getVideoWorker();
  Edit::Scene& scene = *edit.getCurrentScene();
  for (int layer = 0; layer < 10; ++layer)
    if (auto object = scene.createLayerObject(L"図形", layer, 0, 99))
      object->chain.front() = std::make_shared<SlowInput>();
  scene.updateLayers();
  const auto kind = state.range(0) == 1 ? Render::RenderTaskType::Preview : Render::RenderTaskType::OneOff;
  // The first frame compiles the shaders.
  Sync::Event warm;
  worker.requestRenderingFrame(kind, 0, [&](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { warm.set(); });
  warm.wait();
  for (auto _ : state) {
    state.PauseTiming();
    Sync::Event done;
    worker.requestRenderingFrame(kind, 0, [&](std::int32_t, Media::RenderBuffer&, Anchor::AnchorList&) { done.set(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    state.ResumeTiming();
    {
      Edit::UpdateSection section(edit);
    }
    state.PauseTiming();
    done.wait();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditWaitWhileRendering)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
