// The object setting window: rebuilding it for an object with 20 and 40 effects of 10 items
// (goal: 100 ms for 20, linear in effects), one slider step written into 1 and into 100
// selected objects, and one keystroke in a text item of 100 KB (goal: 16 ms), headless with the
// drawing into the main window's back buffer.
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "Component/Setting/EffectItemNumberControl.h"
#include "Component/Setting/EffectItemTextControls.h"
#include "Component/Setting/EffectSetting.h"
#include "Component/Setting/SettingComponent.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemText.h"
#include "Event/EventService.h"
#include "Setting/SettingService.h"
#include "Undo/UndoService.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace {

// A filter of ten number items.
class TenItems : public Effect::EffectBase {
public:
  TenItems() : EffectBase(L"ベンチ効果", Effect::EffectType::Filter, Effect::MediaType::Video) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<TenItems>(); }
  // Each item is handed the address of the inherited list; the base is constructed before the
  // members, so the list exists by then.
  Effect::EffectItemNumber a{&items, L"A", 0, -1000, 1000, 0.1}, b{&items, L"B", 0, -1000, 1000, 0.1},
      c{&items, L"C", 0, -1000, 1000, 0.1}, d{&items, L"D", 0, -1000, 1000, 0.1}, e{&items, L"E", 0, -1000, 1000, 0.1},
      f{&items, L"F", 0, -1000, 1000, 0.1}, g{&items, L"G", 0, -1000, 1000, 0.1}, h{&items, L"H", 0, -1000, 1000, 0.1},
      i{&items, L"I", 0, -1000, 1000, 0.1}, j{&items, L"J", 0, -1000, 1000, 0.1};
};

// A filter with a single text item, so the keystroke benchmark finds just one text row in its
// block.
class TextFilter : public Effect::EffectBase {
public:
  TextFilter() : EffectBase(L"ベンチテキスト", Effect::EffectType::Filter, Effect::MediaType::Video) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<TextFilter>(); }
  Effect::EffectItemText text{&items, L"テキスト", L""};
};

// The window of BenchWindow is constructed first, then the services, then the setting component;
// the layout is updated last, once the component exists.
struct Program : BenchWindow {
  Program() : BenchWindow("bench_setting_window", 1280, 900)
  {
    Event::EventService::acquire();
    Undo::UndoService::acquire();
    Effect::EffectService::acquire();
    edit = &Edit::EditService::acquire();
    window = &Component::SettingComponent::createInstance();
    service->updateLayout();
  }
  Edit::Scene& scene() { return *edit->getCurrentScene(); }
  Edit::EditService* edit;
  Component::SettingComponent* window;
};

Program& program()
{
  // Never deleted, so no teardown runs at exit. The benchmarks share this one instance, so each
  // must leave the scene and the window empty for the next.
  static Program* p = new Program(); // lives to the end of the run
  return *p;
}

void Rebuild(benchmark::State& state)
{
  Program& p = program();
  auto object = p.scene().createLayerObject(L"画像ファイル", 0, 0, 99);
  // The new effects go behind whatever the object was created with: an argument of 20 adds 200
  // number items.
  for (int k = 0; k < state.range(0); ++k)
    object->chain.push_back(std::make_shared<TenItems>());
  p.window->setTarget(object);
  for (auto _ : state) {
    // The steps are called directly, without the event loop, so an iteration times exactly one
    // rebuild, layout, move and paint.
    p.window->rebuildEffectSettings();
    p.window->layoutEffectSettings();
    p.window->procMove();
    p.window->procPaint();
  }
  // The window outlives this function, so it lets go of the object before the layers are cleared.
  p.window->setTarget(nullptr);
  p.window->dropRetired();
  p.scene().clearLayers();
}

void SliderStep(benchmark::State& state)
{
  Program& p = program();
  std::vector<std::shared_ptr<Edit::Object>> objects;
  // One object per layer, all over frames 0 to 99, so they never compete for a place on the same
  // layer.
  for (int k = 0; k < state.range(0); ++k)
    objects.push_back(p.scene().createLayerObject(L"画像ファイル", k, 0, 99));
  p.scene().updateLayers();
  for (const auto& o : objects)
    p.scene().selection.addObject(o, p.scene());
  const auto& first = objects.front();
  p.window->setTarget(first);
  // Takes the first number control named X in the first block; a control of another type leaves
  // the pointer null and the search goes on.
  Component::EffectItemNumberControl* x = nullptr;
  for (const auto& c : p.window->blocks.front()->itemControls)
    if (!x && c->getItem() && c->getItem()->name == L"X")
      x = dynamic_cast<Component::EffectItemNumberControl*>(c.get());
  auto& slider = *x->startSlider;
  // Begin and end are called once around the loop, so an iteration times a value change alone, as
  // in one long drag.
  slider.onBeginChange(&slider);
  int units = 0;
  for (auto _ : state) {
    // Runs 1, 2, ... 999, 0, 1, so two successive steps never carry the same value.
    slider.changeValue(++units % 1000);
  }
  slider.onEndChange(&slider);
  // Reports how many objects were really selected, to be checked against the argument.
  state.counters["selected"] = double(p.scene().selection.objects.size());
  p.window->setTarget(nullptr);
  p.window->dropRetired();
  p.scene().selection.clear();
  p.scene().clearLayers();
}

void TextKeystroke(benchmark::State& state)
{
  Program& p = program();
  auto object = p.scene().createLayerObject(L"画像ファイル", 0, 0, 99);
  auto filter = std::make_shared<TextFilter>();
  std::wstring text;
  // Adds one character per turn, so it stops at exactly 100,000: 1,250 lines of 79 letters and a
  // newline.
  for (int i = 0; text.size() < 100000; ++i)
    text += i % 80 == 79 ? L'\n' : wchar_t(L'a' + i % 26);
  filter->text.text = text;
  object->chain.push_back(filter);
  p.window->setTarget(object);
  // The filter was pushed last, so its row is looked for in the last block.
  Component::EffectItemTextControl* row = nullptr;
  for (const auto& c : p.window->blocks.back()->itemControls)
    if (!row)
      row = dynamic_cast<Component::EffectItemTextControl*>(c.get());
  // The caret starts in the middle, at 50,000 for the full text, so an insertion has text on both
  // sides.
  row->edit->caret = int(row->edit->text.size() / 2);
  row->edit->setFocus(true, true);
  // The keys go to the main window, not to the row, which is why the row takes the focus first.
  // sendEvent returns only after the handling, so that falls within the timing.
  QWidget* w = p.service->mainWindow;
  for (auto _ : state) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(w, &up);
  }
  // The text is not reset between iterations; a count above 100,000 shows that the keystrokes
  // reached the item.
  state.counters["characters"] = double(filter->text.text.size());
  p.window->setTarget(nullptr);
  p.window->dropRetired();
  p.scene().clearLayers();
}

} // namespace

BENCHMARK(Rebuild)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);
// The gap between the two results is the cost of the 99 further selected objects.
BENCHMARK(SliderStep)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextKeystroke)->Unit(benchmark::kMillisecond);
