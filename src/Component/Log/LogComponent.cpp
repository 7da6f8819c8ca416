/*
 * Shows the logger's lines in a panel that scrolls both ways. The logger's view list runs newest
 * first while topLine counts from the oldest line, so collectLines converts between the two and
 * procPaint stacks the result upward from the bottom edge. Ticks, drags and bar callbacks set
 * topLine or offsetX, call updateScrollBars to clamp them, and then paint. Painting works on a
 * copy taken under the logger's mutex, so the lock is not held while text is drawn.
 */
#include "Component/Log/LogComponent.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <regex>

#include "Control/PaintFrame.h"
#include "Control/ScrollBarControl.h"
#include "Control/TitleHeaderControl.h"
#include "Dialog/SettingDialogs.h"
#include "Render/MoviePlayer.h"
#include "Render/RenderService.h"
#include "System/Clipboard.h"
#include "System/Exception.h"
#include "System/Logger.h"
#include "System/Text.h"
#include "Window/PopupMenu.h"
#include "Window/Style.h"
#include "Window/StyleBrushList.h"
#include "Window/WindowMouseService.h"
#include "Window/WindowService.h"

namespace Component {
namespace {

constexpr Window::ClientPlacement kPlacement{0.0f, 0.7f, 1.0f, 1.0f, 4, false};
// However many lines arrive within one interval, the tick repaints once.
constexpr int kTickMs = 200;
// Farthest sideways shift in pixels, a fixed limit rather than the width of the longest line.
constexpr int kShiftRange = 4096;

bool previewPlaying()
{
  Render::RenderService* render = Render::RenderService::Get();
  Render::MoviePlayer* player = render ? render->getPlayer() : nullptr;
  return player && player->isPlaying();
}

// The colour is packed as 0xRRGGBB: 0xFF8000 gives 255, 128, 0. Bits above the low 24 are ignored.
Media::Brush levelBrush(const System::Log::Type& type)
{
  const std::uint32_t c = type.color;
  return Media::Brush{QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))};
}

} // namespace

// ---- the view ----------------------------------------------------------------------------------

LogViewControl::LogViewControl(Window::ControlContainer* c, LogComponent& o)
    : WindowControlRenderTarget(c, 0, Window::Style::titleHeaderHeight, -Window::Style::scrollBarSize,
                                -(Window::Style::scrollBarSize / 2 + 1)),
      owner(o)
{
  takesRightButton = true;
  takesWheel = true;
  takesContextMenu = true;
}

// The wait callback captures this, so it has to be removed before the view goes.
LogViewControl::~LogViewControl() { setShown(false); }

void LogViewControl::setShown(bool shown)
{
  // Layout calls this again and again with the same value; without the test the handle would be
  // registered twice.
  if (shown == timerActive)
    return;
  Window::WindowService* windows = Window::WindowService::Get();
  if (shown) {
    timer.setInterval(kTickMs);
    if (windows)
      windows->addWaitHandle(timer.getHandle(), [this] {
        timer.acknowledge();
        tick();
      });
  } else {
    timer.clear();
    if (windows)
      windows->removeWaitHandle(timer.getHandle());
  }
  timerActive = shown;
}

void LogViewControl::procMove()
{
  // The top line stays where it is, unless the view showed the newest line: a new height then
  // still ends at it (a shorter view would otherwise keep the old top and stop short).
  const bool atEnd = topLine >= lineCount - visibleLines;
  // Rounded up, so 17.2 becomes 18, and at least 1 because the next line and procMouseDrag divide
  // by it.
  lineHeight = std::max(1, int(std::ceil((*fontList)[Resource::TextFormatList::Log].getLineHeight())));
  // The extra line covers a partly visible row at the top: height 205 with lines of 20 gives 10 +
  // 1 = 11.
  visibleLines = full.height / lineHeight + 1;
  if (atEnd)
    topLine = std::max(0, lineCount - visibleLines);
  setShown(!owner.isHidden() && Control::canPaint(*this));
}

void LogViewControl::tick()
{
  // Leaves before lastChange is updated, so lines logged during playback are still noticed by the
  // first tick after it.
  if (previewPlaying())
    return;
  System::Logger* logger = System::Logger::Get();
  if (!logger)
    return;
  {
    // The block ends the lock before procPaint, since collectLines takes the same non-recursive
    // mutex and would otherwise deadlock.
    std::lock_guard<std::mutex> lock(logger->getMutex());
    if (logger->getChangeCount() == lastChange)
      return;
    lastChange = logger->getChangeCount();
    lineCount = int(logger->getViewList().size());
  }
  // Past the end: the clamp shows the newest lines.
  topLine = lineCount;
  owner.updateScrollBars();
  procPaint();
}

void LogViewControl::collectLines()
{
  lines.clear();
  System::Logger* logger = System::Logger::Get();
  if (!logger)
    return;
  std::lock_guard<std::mutex> lock(logger->getMutex());
  const auto& list = logger->getViewList();
  lineCount = int(list.size());
  // Turns topLine into an index of the newest-first list. With 100 lines and 11 visible, topLine
  // 89 gives first 0, the newest entries, and topLine 0 gives 89, the oldest. A list shorter than
  // the view gives a negative value, raised to 0.
  const int first = std::max(0, lineCount - topLine - visibleLines);
  for (int i = first; i < lineCount && int(lines.size()) < visibleLines; ++i)
    lines.push_back({list[size_t(i)].type, list[size_t(i)].text});
}

std::wstring LogViewControl::toDisplayText(const std::string& text)
{
  // Compiled once. The lazy match stops at the first closing part, so two such names in one line
  // are shortened separately: "<lambda_1>::operator ()" becomes "<lambda>".
  static const std::regex lambda("<lambda.+?>::operator \\(\\)");
  return System::utf8ToWide(std::regex_replace(text, lambda, "<lambda>"));
}

void LogViewControl::procPaint()
{
  Control::PaintFrame f(*this);
  if (!f)
    return;
  render.fillRect(0, 0, float(f.w), float(f.h), brushes->get(Window::StyleBrushList::Background));
  collectLines();
  Resource::TextFormat& format = (*fontList)[Resource::TextFormatList::Log];
  for (size_t e = 0; e < lines.size(); ++e) {
    const std::wstring text = toDisplayText(lines[e].text);
    const int height = std::max(1, int(std::ceil(format.getSize(QString::fromStdWString(text)).height())));
    // The entry's bottom edge sits on its row and extra height grows upward. In a view 200 high
    // with lines of 20, entry 2 with height 20 starts at 200 - 40 - 20 = 140.
    const int y = f.h - int(e) * lineHeight - height;
    // Starting at -offsetX with the width enlarged by offsetX keeps the right edge of the text
    // area at the view's edge.
    render.drawText(text, format, levelBrush(lines[e].type), -offsetX, y, f.w + offsetX, height);
  }
}

void LogViewControl::procMouseWheel(int x, int y, int delta)
{
  if (owner.verticalBar)
    owner.verticalBar->procMouseWheel(x, y, delta);
}

void LogViewControl::procRButtonDown(int x, int y)
{
  // procMouseDrag works from these start values, not from the last position, so rounding to whole
  // lines does not add up during a drag.
  grabTop = topLine;
  grabX = offsetX;
  if (mouse)
    mouse->captureMouse(x, y, Window::MouseCursor::SizeAll);
}

void LogViewControl::procMouseDrag(int dx, int dy)
{
  // Dragging down reveals older lines: from top 50 with lines of 20, dy 45 gives 48. The upper
  // limit is left to updateScrollBars.
  topLine = std::max(0, grabTop - dy / lineHeight);
  offsetX = std::clamp(grabX - dx, 0, std::max(0, owner.horizontalBar ? owner.horizontalBar->maximum : 0));
  owner.updateScrollBars();
  procPaint();
}

void LogViewControl::copyToClipboard()
{
  std::wstring text;
  if (System::Logger* logger = System::Logger::Get()) {
    std::lock_guard<std::mutex> lock(logger->getMutex());
    const auto& list = logger->getViewList();
    // Walks the list backward so the text reads oldest first, and takes all of it, not just the
    // visible part.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
      text += toDisplayText(it->text) + L"\r\n";
  }
  System::Clipboard::setText(text);
}

void LogViewControl::clearList()
{
  if (System::Logger* logger = System::Logger::Get())
    logger->clearViewList();
  // Painting collects the list again, so the view does not wait for the next tick.
  procPaint();
}

void LogViewControl::procContextMenu(int, int)
{
  Window::PopupMenu menu;
  menu.insertItem(L"ログをコピー", [this] { copyToClipboard(); });
  menu.insertItem(L"ログをクリア", [this] { clearList(); });
  menu.insertSeparator();
  {
    Window::BaseMenu options(menu, L"オプション");
    options.insertItem(L"ログの設定", [] { Dialog::LogSettingDialog::editLogger(); });
  }
  owner.Window::WindowClient::procMenu(menu);
  menu.show();
}

// ---- the panel ---------------------------------------------------------------------------------

LogComponent::LogComponent()
    : WindowClientRenderTarget(L"ログ表示", "Window.log", kPlacement, Window::FloatFrame),
      controls(this, 0, 0, priority, &clientRect, &clientRect)
{
  const int s = Window::Style::scrollBarSize;
  header = std::make_unique<Control::TitleHeaderControl>(&controls, L"ログ");
  verticalBar = std::make_unique<Control::ScrollBarControl>(&controls, -s, Window::Style::titleHeaderHeight, s, 0);
  horizontalBar = std::make_unique<Control::ScrollBarControl>(&controls, 0, -(s / 2 + 1), -s, s / 2 + 1);
  // Made after both bars, because its scrolling goes through them; updateScrollBars does nothing
  // until it exists.
  view = std::make_unique<LogViewControl>(&controls, *this);
  verticalBar->onChange = [this](Control::ScrollBarControl*, int start) {
    view->topLine = start;
    updateScrollBars();
    view->procPaint();
  };
  horizontalBar->onChange = [this](Control::ScrollBarControl*, int start) {
    view->offsetX = start;
    updateScrollBars();
    view->procPaint();
  };
  procMove();
}

LogComponent::~LogComponent()
{
  // The view goes first: its destructor stops the timer, whose tick uses the bars through
  // updateScrollBars.
  view.reset();
  horizontalBar.reset();
  verticalBar.reset();
  header.reset();
}

void LogComponent::procContextMenu(int x, int y) { view->procContextMenu(x, y); }

void LogComponent::recreateInstance()
{
  if (!getPointer())
    throw System::makeException("System::Singleton<class Component::LogComponent>::recreateInstance",
                                "singleton instance not created.");
  createInstance().procShow(true);
}

void LogComponent::procShow(bool show)
{
  // Set before the layout, because the view's procMove asks whether the panel is hidden when it
  // starts or stops the timer.
  hide = show ? 0 : 1;
  updatePlacement(false);
  procMove();
}

void LogComponent::updateScrollBars()
{
  if (!view)
    return;
  LogViewControl& v = *view;
  // The outer max handles a list shorter than the view: 5 lines with 11 visible give -6, which
  // becomes 0.
  v.topLine = std::max(0, std::min(v.topLine, v.lineCount - v.visibleLines));
  verticalBar->minimum = 0;
  verticalBar->maximum = std::max(0, v.lineCount - 1);
  verticalBar->setView(v.topLine, v.topLine + v.visibleLines);
  const int width = std::max(0, clientRect.width);
  horizontalBar->minimum = 0;
  // At the largest shift the view ends exactly at the maximum: width 800 gives 4896, and offset
  // 4096 shows 4096 to 4896.
  horizontalBar->maximum = width + kShiftRange;
  v.offsetX = std::clamp(v.offsetX, 0, kShiftRange);
  horizontalBar->setView(v.offsetX, v.offsetX + width);
}

void LogComponent::procMove()
{
  // Layout comes first, since the view's new visibleLines decides the bar ranges.
  controls.layout();
  updateScrollBars();
}

void LogComponent::procPaint() { paintControls(controls); }

} // namespace Component
