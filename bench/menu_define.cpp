// The menu-define dialog over 1,000 definitions (open, sort by a header click, group by label,
// OK) and a definition popup over 1,000 definitions in 50 labels, headless.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QtTest/QTest>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Dialog/DialogSeam.h"
#include "Dialog/MenuDefineDialog.h"
#include "Menu/MenuDefineBase.h"
#include "Window/PopupMenu.h"

namespace {

// Times two uses of one shared set of 1,000 generated definitions: a whole dialog session driven
// by simulated clicks, and the building of a popup menu. Both benchmarks first make sure the
// single QApplication exists, since Qt widgets cannot be created without it. The definitions live
// until the program ends, and the dialog and the popup work on lists of raw pointers to them.
void ensureApplication()
{
  static QApplication* app = [] {
    // The last argument 0 keeps a platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication holds a reference to argc and uses argv for its whole life, so both must be
    // static.
    static int argc = 1;
    static char name[] = "bench_menu_define";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

struct Define : Menu::MenuDefineBase {
  // 7919 and 1000 share no factor, so the 1,000 order values are all different but scattered: 0,
  // 919, 838 for i = 0, 1, 2. Definition 3 gets "label3" and definition 4 gets "label4\sub".
  Define(int i)
      : MenuDefineBase("Bench", L"define" + std::to_wstring(i), (i * 7919) % 1000,
                       L"label" + std::to_wstring(i % 50) + (i % 3 ? L"\\sub" : L""), true),
        name(L"define" + std::to_wstring(i))
  {}
  std::wstring getName() const override { return name; }
  std::wstring name;
};

std::vector<std::unique_ptr<Define>>& defines()
{
  static std::vector<std::unique_ptr<Define>> list = [] {
    std::vector<std::unique_ptr<Define>> l;
    for (int i = 0; i < 1000; ++i)
      l.push_back(std::make_unique<Define>(i));
    return l;
  }();
  return list;
}

class BenchDialog : public Dialog::MenuDefineDialog<Define> {
public:
  BenchDialog() : MenuDefineDialog(L"bench") {}
  void fill() override
  {
    std::vector<Define*> list;
    for (auto& d : defines())
      list.push_back(d.get());
    // Sorts a local list of pointers, so the shared definitions keep their creation order for the
    // next round.
    Menu::MenuDefineBase::sortByOrder(list);
    for (Define* d : list)
      addDefine(d);
  }
};

void BM_MenuDefineDialogOpenSortGroupOk(benchmark::State& state)
{
  ensureApplication();
  for (auto _ : state) {
    Dialog::DialogSeam seam;
    BenchDialog dialog;
    // Queued before show(), whose result tells whether the dialog was confirmed. The OK click
    // comes last because it ends the session.
    seam.push([&](Dialog::DialogTemplate& t) {
      QHeaderView* header = dialog.list->view()->header();
      // Mouse events of a header go to its viewport; x = 5 falls near its left edge.
      QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, header->height() / 2));
      dialog.groupByLabel();
      QTest::mouseClick(t.okButton(), Qt::LeftButton);
    });
    if (!dialog.show())
      state.SkipWithError("not confirmed");
  }
}
BENCHMARK(BM_MenuDefineDialogOpenSortGroupOk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DefinitionPopupIn50Labels(benchmark::State& state)
{
  ensureApplication();
  std::vector<Define*> list;
  for (auto& d : defines())
    list.push_back(d.get());
  for (auto _ : state) {
    // A fresh copy each round, or later rounds would sort a list already in order.
    std::vector<Define*> sorted = list;
    Menu::MenuDefineBase::sortByOrder(sorted);
    Window::PopupMenu popup;
    Menu::MenuDefineBase::insertDefineList(
        popup, sorted, [](Define*) {}, [](Define*) { return false; });
    benchmark::DoNotOptimize(popup.menu->actions().size());
  }
}
BENCHMARK(BM_DefinitionPopupIn50Labels)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
