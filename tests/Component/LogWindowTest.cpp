// The log panel over the logger's view list, on the offscreen main window.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "../Window/WindowTestSupport.h"
#include "Component/Log/LogComponent.h"
#include "Control/ScrollBarControl.h"
#include "EventLoop.h"
#include "System/Log.h"
#include "System/Logger.h"

namespace {

struct LogFixture {
  LogFixture() : s(900, 600)
  {
    logger = &System::Logger::acquire();
    logger->clearViewList();
    panel = &Component::LogComponent::createInstance();
    panel->procShow(true);
    s.layout();
  }
  ~LogFixture()
  {
    Component::LogComponent::destroyInstance();
    System::Logger::release();
  }
  Component::LogViewControl& view() { return *panel->view; }
  // Bright pixels of the view whose blue stays below red (the WARN yellow) or matches it (white).
  int brightPixels(bool yellow)
  {
    const QImage& image = s.service->backBuffer();
    const Window::Rect r = view().visible;
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 0xA0 && c.green() > 0xA0)
          n += yellow == (c.blue() < c.red() - 0x30);
      }
    return n;
  }
  WindowTest::Services s;
  System::Logger* logger = nullptr;
  Component::LogComponent* panel = nullptr;
};

} // namespace

TEST(LogWindow, FollowsNewLinesInTheirLevelsColourWhileShown)
{
  LogFixture f;
  ASSERT_TRUE(f.view().timerActive);
  System::Log::info("A::b", "one\ntwo\nthree");
  System::Log::warn("A::c", "careful");
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return f.view().lineCount == 4; }));
  f.view().procPaint();
  ASSERT_EQ(f.view().lines.size(), 4u); // bottom first
  EXPECT_STREQ(f.view().lines[0].type.name, "WARN");
  EXPECT_EQ(f.view().lines[1].text, "three");
  EXPECT_GT(f.brightPixels(true), 20);
  EXPECT_GT(f.brightPixels(false), 20);

  // Scrolled back to the oldest line, the next line brings the view to the end again.
  for (int i = 0; i < 60; ++i)
    System::Log::info("A::b", "line %d", i);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return f.view().lineCount == 64; }));
  const int end = f.view().topLine;
  EXPECT_EQ(end, 64 - f.view().visibleLines);
  f.panel->verticalBar->requestScroll(0);
  EXPECT_EQ(f.view().topLine, 0);
  System::Log::info("A::b", "newest");
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return f.view().topLine == end + 1; }));

  // Hidden, the timer stops; shown again it catches up.
  f.panel->procShow(false);
  f.s.layout();
  EXPECT_FALSE(f.view().timerActive);
  System::Log::info("A::b", "while hidden");
  TestSupport::pumpFor(300);
  EXPECT_EQ(f.view().lineCount, 65);
  f.panel->procShow(true);
  f.s.layout();
  EXPECT_TRUE(f.view().timerActive);
  EXPECT_TRUE(TestSupport::pumpUntil([&] { return f.view().lineCount == 66; }));
}

TEST(LogWindow, CopyClearAndTheShownText)
{
  LogFixture f;
  struct Case {
    const char* line;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {"[WARN] [Edit::X::run::<lambda(int)>::operator ()] done", L"[WARN] [Edit::X::run::<lambda>] done"},
      {"f()::<lambda()>", L"f()::<lambda()>"},
      {"\xE3\x83\xAD\xE3\x82\xB0\xE3\x81\xAE\xE8\xA8\xAD\xE5\xAE\x9A", L"ログの設定"},
      {"cut \xE3\x83", L"cut \uFFFD"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Component::LogViewControl::toDisplayText(c.line), c.shown) << c.line;

  f.logger->MaxViewLine = 3;
  for (int i = 0; i < 5; ++i)
    System::Log::info("P", "n%d", i);
  f.view().copyToClipboard();
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_EQ(copied.count("\r\n"), 3);
  EXPECT_LT(copied.indexOf("n2"), copied.indexOf("n4")); // oldest first
  EXPECT_EQ(copied.indexOf("n1"), -1);
  f.view().clearList();
  f.view().copyToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

// Hiding and showing the neighbours resizes the log through small and empty heights: a view at
// the newest line stays there after each size, a view scrolled back keeps its top line.
TEST(LogWindow, ResizesKeepTheNewestLineInView)
{
  LogFixture f;
  for (int i = 0; i < 60; ++i)
    System::Log::info("A::b", "line %d", i);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return f.view().lineCount == 60; }));
  const auto resize = [&](float top) {
    f.panel->edge(1) = top;
    f.panel->updatePlacement(false);
    f.view().collectLines();
  };
  for (float top : {0.5f, 0.8f, 0.9f, 0.999f, 1.0f, 0.85f, 0.3f, 0.95f, 0.7f}) {
    SCOPED_TRACE(top);
    resize(top);
    ASSERT_FALSE(f.view().lines.empty());
    EXPECT_TRUE(f.view().lines.front().text.ends_with("line 59")) << f.view().lines.front().text; // bottom first
    EXPECT_EQ(f.view().topLine, std::max(0, 60 - f.view().visibleLines));
  }
  f.panel->verticalBar->requestScroll(5);
  ASSERT_EQ(f.view().topLine, 5);
  for (float top : {0.5f, 1.0f, 0.8f}) {
    SCOPED_TRACE(top);
    resize(top);
    EXPECT_EQ(f.view().topLine, 5);
  }
}
