// The style text formats: "size[,family]" of style.conf [Font], the small control format, a
// missing size, measuring and cutting texts.
#include <gtest/gtest.h>

#include <QFontInfo>

#include "Resource/TextFormat.h"
#include "Setting/SettingService.h"
#include "TestSupport.h"

using Resource::TextFormatList;

namespace {

// Holds the setting service for the length of one test. The list is emptied before the service is
// given up, so no format made from this test's style texts outlasts it.
struct Fonts {
  Fonts()
  {
    Setting::SettingService::acquire();
    list.reset();
  }
  ~Fonts()
  {
    list.reset();
    Setting::SettingService::release();
  }
  // Changes the style text in memory only. The tests call it before they first ask for the format
  // concerned, because a format is made from its text at first use.
  void set(const char* key, const std::string& value)
  {
    Setting::SettingService::Get()->styleConf.getOrCreateValue("Font", key).text = value;
  }
  TextFormatList list;
};

} // namespace

TEST(TextFormat, SizeFamilyAndTheSmallControlFormat)
{
  Fonts f;
  f.set("DefaultFamily", "DejaVu Sans");
  f.set("Control", "20");
  // A family after the comma replaces DefaultFamily for this key; Control gives only a size and
  // falls back to the default.
  f.set("Log", "10,DejaVu Serif");
  EXPECT_EQ(f.list[TextFormatList::Control].font().family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(f.list[TextFormatList::Control].font().pixelSize(), 20);
  EXPECT_EQ(f.list[TextFormatList::ControlSmall].font().pixelSize(), 16); // 0.8 of Control
  EXPECT_EQ(f.list[TextFormatList::ControlSmall].font().family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(f.list[TextFormatList::Log].font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(f.list[TextFormatList::Log].font().pixelSize(), 10);
}

TEST(TextFormat, AMissingSizeFailsAtFirstUseAndIsTriedAgain)
{
  Fonts f;
  f.set("Footer", "");
  const std::string text = TestSupport::exceptionText([&] { f.list[TextFormatList::Footer].font(); });
  EXPECT_NE(text.find("ini file parameter invalid format(float) or undefined."), std::string::npos);
  // The failed attempt leaves the format uncreated, so the next call reads the text again and
  // finds 13.
  EXPECT_FALSE(f.list[TextFormatList::Footer].created());
  f.set("Footer", "13");
  EXPECT_EQ(f.list[TextFormatList::Footer].font().pixelSize(), 13);
}

TEST(TextFormat, MeasuresLinesAndCutsToAWidth)
{
  Fonts f;
  f.set("TextEdit", "16");
  Resource::TextFormat& t = f.list[TextFormatList::TextEdit];
  const float line = t.getLineHeight();
  EXPECT_GT(line, 16.0f);
  const QSizeF two = t.getSize(QStringLiteral("ab\nabcd"));
  EXPECT_FLOAT_EQ(float(two.height()), 2 * line);
  // The integer width is the measured one rounded up, not to the nearest.
  EXPECT_EQ(t.getTextWidth(L"abcd"), int(std::ceil(t.getSize(QStringLiteral("abcd")).width())));
  const QString cut = t.trim(QStringLiteral("a rather long text to be cut"), 60);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
  // The limit of 60 includes the ellipsis itself.
  EXPECT_LE(t.getSize(cut).width(), 60);
  EXPECT_EQ(t.trim(QStringLiteral("abc"), -10), QString()); // a negative width is none
}
