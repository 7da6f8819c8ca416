// One keystroke into the text editor holding 1,000 and 100,000 characters in lines of 80, and
// 100,000 on one line (an edit lays out the lines it changed), and the layout and one scroll step of a list of 1,000 rows; each with
// its drawing into the main window's back buffer. A keystroke should stay within one 60 Hz frame.
#include <benchmark/benchmark.h>

#include "BenchWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <memory>

#include "Control/EditControl.h"
#include "Control/LayoutControl.h"
#include "Control/ListItemControl.h"
#include "Control/TextControl.h"
#include "Setting/SettingService.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/WindowClient.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace {

// A window client that holds the benched controls; its container is given pointers to the panel's
// own client rectangle, and every move lays the container out again.
class Panel : public Window::WindowClientRenderTarget {
public:
  Panel()
      : WindowClientRenderTarget(L"bench", "Window.bench", {0, 0, 1, 1, 4, true}, Window::FloatFrame),
        controls(this, 0, 0, priority, &clientRect, &clientRect)
  {}
  void procMove() override { controls.layout(); }
  void procPaint() override {}
  void recreateInstance() override {}
  Window::ControlContainer controls;
};

struct Program : BenchWindow {
  // The base constructor has already made the application and the window service, so the panel can
  // be built here and the service's layout run with it in place.
  Program() : BenchWindow("bench_controls", 1280, 800)
  {
    panel = std::make_unique<Panel>();
    service->updateLayout();
  }
  std::unique_ptr<Panel> panel;
};

Program& program()
{
  static Program* p = new Program(); // lives to the end of the run
  return *p;
}

// Area and editor are locals on the shared panel, built anew on each call; text, caret and focus
// are set before the timed loop, which holds only key events.
void Keystroke(benchmark::State& state)
{
  Program& p = program();
  Control::LayoutControl area(&p.panel->controls, 10, 10, 800, 400);
  p.panel->controls.layout();
  Control::EditControl edit(&area, 0, 800);
  QString text;
  const int n = int(state.range(0));
  const int lineLength = int(state.range(1)); // 0: everything on one line
  // With lines of 80, i = 79 gives the line break, so a line is 79 letters and its break. A length
  // of 0 stops at the first test, which also keeps the modulo from dividing by zero.
  for (int i = 0; text.size() < n; ++i)
    text += lineLength && i % lineLength == lineLength - 1 ? QChar('\n') : QChar('a' + i % 26);
  edit.text = text;
  edit.caret = n / 2;
  // Text and caret were written straight into the fields, so the editor is told of them here.
  edit.updateText();
  edit.setFocus(true, true);
  QWidget* w = p.service->mainWindow;
  for (auto _ : state) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    // The event goes to the main window rather than the editor, so the editor needs the focus set
    // above. sendEvent returns only after handling, which keeps the work inside the timing and
    // lets the event live on the stack.
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(w, &up);
  }
  // Read after the loop, so it shows the size the text ended at, not the starting n.
  state.counters["characters"] = double(edit.text.size());
}

class Row : public Control::ListItemBase {
public:
  Row(Control::ListItemControl* list, int index)
      : ListItemBase(list, nullptr), index(index),
        label(std::make_unique<Control::TextControl>(&list->rowContainer, 0, 0, 0, 22, L"row " + std::to_wstring(index),
                                                     0))
  {
    // A plain pointer to the label, which the row itself owns.
    control = label.get();
  }
  int getIndex() override { return index; }
  void setIndex(int i) override { index = i; }
  int index;
  std::unique_ptr<Control::TextControl> label;
};

struct ListSetup {
  explicit ListSetup(Program& p) : list(&p.panel->controls, 0)
  {
    list.anchorH = 600;
    for (int i = 0; i < 1000; ++i)
      list.items.push_back(new Row(&list, i));
    // Runs once the height and all rows are set, so the timed loops start from a list already laid
    // out.
    p.panel->controls.layout();
  }
  Control::ListItemControl list;
};

void ListLayout(benchmark::State& state)
{
  ListSetup s(program());
  for (auto _ : state) {
    s.list.updateItemLayout();
    s.list.procMove();
    s.list.procPaint();
  }
}

// Unlike ListLayout, a step skips updateItemLayout and lays out only the row container at the new
// offset.
void ListScroll(benchmark::State& state)
{
  ListSetup s(program());
  int offset = 0;
  for (auto _ : state) {
    // Wraps below 20000: 19976 + 44 gives 20, so later rounds stop at other offsets than the
    // first.
    offset = (offset + 44) % 20000;
    s.list.setListScroll(offset);
    s.list.rowContainer.layout();
    s.list.procPaint();
  }
}

} // namespace

// The pairs are character count and line length; the last two differ only in line length.
BENCHMARK(Keystroke)->Args({1000, 80})->Args({100000, 80})->Args({100000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(ListLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(ListScroll)->Unit(benchmark::kMillisecond);
