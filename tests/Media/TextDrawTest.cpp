// Text layout and drawing on the CPU: tags consumed or drawn, where glyphs land (IPAGothic's ■ is
// 1 em wide and its ink spans units 264..1784 on both axes, so every edge is computable), colours,
// outlines, shadows, display timing, vertical columns and line alignment.
#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QPainter>

#include "Media/Text/FontManager.h"
#include "Media/Text/TextDraw.h"
#include "Resource/FontFace.h"

namespace {

const wchar_t* kFont = L"IPAGothic";
constexpr float kUnit = 40.0f / 2048.0f; // one design unit at size 40

Media::TextDraw::Params params(std::wstring text)
{
  Media::TextDraw::Params p;
  p.text = std::move(text);
  p.fontName = kFont;
  p.size = 40;
  p.elapsed = 1000;
  return p;
}

struct Drawn {
  QImage image;
  int glyphs = 0;
  QColor at(int x, int y) const { return image.pixelColor(x, y); }
  bool empty(int x, int y) const { return image.pixelColor(x, y).alpha() == 0; }
};

Drawn draw(Media::TextDraw::Params p)
{
  Media::TextDraw text(std::move(p));
  text.drawLines(nullptr);
  Drawn d;
  d.glyphs = text.glyphCount();
  const int w = int(text.imageWidth()), h = int(text.imageHeight());
  d.image = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGBA8888_Premultiplied);
  d.image.fill(Qt::transparent);
  QPainter painter(&d.image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  text.drawLines(&painter);
  return d;
}

bool same(const QColor& c, int r, int g, int b, int a = 255)
{
  return std::abs(c.red() - r) <= 2 && std::abs(c.green() - g) <= 2 && std::abs(c.blue() - b) <= 2 &&
         std::abs(c.alpha() - a) <= 2;
}

class TextDraw : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (!Media::FontManager::Get().findFont(kFont))
      GTEST_SKIP() << "IPAGothic is not installed (fonts-ipafont-gothic)";
  }
};

} // namespace

TEST_F(TextDraw, TagsAreConsumedOrDrawnAsText)
{
  const struct {
    const wchar_t* text;
    int glyphs;
  } cases[] = {
      {L"a<b", 3},  // not a tag
      {L"<p5>", 4}, // the position tag needs two fields
      {L"<#>x", 1},
      {L"<#ff0000,red>x", 1},
      {L"<s+10>x", 1},
      {L"<s20,,>x", 1},
      {L"<s>x", 1},
      {L"<s.>x", 5}, // a number that cannot be converted
      {L"<w*1>x", 1},
      {L"<w>x", 4},
      {L"<r2>x", 1},
      {L"<c>x", 1},
      {L"<@>x", 1},
      {L"<p+0,+20,5>x", 1},
      {L"a\r\nb", 2},       // carriage return skipped, the line feed ends the line
      {L"\U0001F600", 1},   // outside the BMP: one glyph
      {L"\xD83D\xDE00", 1}, // the same as two UTF-16 halves
      {L"\xDC00", 1},       // a lone half is drawn as U+FFFD
      {L"", 0},
  };
  for (const auto& c : cases) {
    Media::TextDraw text(params(c.text));
    text.drawLines(nullptr);
    EXPECT_EQ(text.glyphCount(), c.glyphs) << std::wstring(c.text).size() << " units";
  }
}

TEST_F(TextDraw, OpenTagsOfAnyLengthAreDrawnAsText)
{
  // a tag open to the end of a megabyte (once a stack overflow), thousands of open tags (once a
  // read of the rest of the text each), and a tag closed after a megabyte. At size 1 the open
  // tags fit an image; a megabyte of glyphs does not, and is laid out only up to the limit (the
  // open tag in front was read to the text's end all the same).
  const size_t mb = size_t(1) << 20;
  std::wstring opened;
  for (int i = 0; i < 8000; ++i)
    opened += L"<#";
  const struct {
    std::wstring text;
    size_t glyphs; // 0: laid out up to the image limit
  } cases[] = {
      {L"<@" + std::wstring(mb, L'x'), 0},
      {L"<s1,a,B" + std::wstring(mb, L'B'), 0},
      {opened, opened.size()},
      {opened + L">y", 1}, // the first colour tag takes all the others as its field
      {L"<#" + std::wstring(mb, L'x') + L">y", 1},
  };
  for (const auto& c : cases) {
    auto p = params(c.text);
    p.size = 1;
    Media::TextDraw text(std::move(p));
    text.drawLines(nullptr);
    if (c.glyphs > 0) {
      EXPECT_EQ(size_t(text.glyphCount()), c.glyphs) << c.text.size() << " units";
      continue;
    }
    EXPECT_TRUE(text.stoppedAtLimit()) << c.text.size() << " units";
    EXPECT_GT(text.glyphCount(), 2) << c.text.size() << " units";
  }
}

TEST_F(TextDraw, GlyphsCarryTheirTagsColourSizeAndPosition)
{
  // ■ at size 40: ink from 5.16 to 34.84 of its 40-pixel box, on a baseline at the win ascent
  const float inkStart = 264 * kUnit, inkEnd = 1784 * kUnit;
  auto p = params(L"■<#ff0000>■<#,00ff00><p+0,+50>■\n<s80>■");
  const Drawn d = draw(p);
  ASSERT_EQ(d.glyphs, 4);
  Media::TextDraw measure(params(L"■"));
  measure.drawLines(nullptr);
  const float lineHeight = measure.lines().at(0).height;
  EXPECT_NEAR(lineHeight, (1802 + 401) * kUnit, 0.01);         // OS/2 Windows ascent and descent, no line gap
  const int top = int(std::ceil(1802 * kUnit - 1538 * kUnit)); // first row fully inside
  EXPECT_TRUE(same(d.at(20, 20), 255, 255, 255)) << "white";
  EXPECT_TRUE(same(d.at(int(std::ceil(inkStart)), top), 255, 255, 255)) << "first full pixel";
  EXPECT_TRUE(d.empty(int(inkStart) - 1, 20)) << "left of the ink";
  EXPECT_TRUE(d.empty(int(inkEnd) + 1, 20)) << "right of the ink";
  EXPECT_TRUE(same(d.at(60, 20), 255, 0, 0)) << "the colour tag's";
  // "<#,00ff00>" restores the first colour; the position tag moved the pen 50 down
  EXPECT_TRUE(same(d.at(100, 70), 255, 255, 255));
  EXPECT_TRUE(d.empty(100, 20));
  // the second line (a line feed goes back to x 0) is 80 px high and starts below the first,
  // which ended 50 px lower than it began
  const float secondTop = 50 + lineHeight;
  EXPECT_TRUE(same(d.at(40, int(secondTop + 80 * 0.5f)), 255, 255, 255));
  EXPECT_TRUE(d.empty(int(80 * 1784 / 2048.0f) + 1, int(secondTop + 40)));
}

TEST_F(TextDraw, OutlineAndShadowStyles)
{
  // 縁取り文字: outline 0.15 x 40 = 6 wide, stroked before the fill, so 3 px show outside the ink
  auto edged = params(L"■");
  edged.outlineFactor = 0.15f;
  edged.second = {0, 0, 1, 1};
  const Drawn e = draw(edged);
  const float inkStart = 264 * kUnit;
  EXPECT_TRUE(same(e.at(20, 20), 255, 255, 255));
  EXPECT_TRUE(same(e.at(int(inkStart) - 2, 20), 0, 0, 255)) << "outline outside the ink";
  EXPECT_TRUE(same(e.at(int(inkStart) + 2, 20), 255, 255, 255)) << "the fill covers the inner half";
  EXPECT_TRUE(e.empty(int(inkStart) - 4, 20));
  // miter joins: the corner of the outline is square
  EXPECT_TRUE(same(e.at(int(inkStart) - 2, int(1802 * kUnit - 1538 * kUnit) - 2), 0, 0, 255));

  // 標準文字 has outline width 0: no hairline around the glyph
  auto plain = params(L"■");
  plain.second = {0, 0, 1, 1};
  const Drawn n = draw(plain);
  EXPECT_TRUE(n.empty(int(inkStart) - 1, 20));

  // 影付き文字(薄): the shadow is offset by 0.05 x size = 2 px, in the second colour at half alpha
  auto shadow = params(L"■");
  shadow.shadowFactor = 0.5f;
  shadow.second = {0, 0, 1, 1};
  const Drawn s = draw(shadow);
  const int below = int(1802 * kUnit - 18 * kUnit) + 1; // just under the ink
  EXPECT_TRUE(same(s.at(20, below), 0, 0, 255, 128)) << "shadow under the glyph";
  EXPECT_TRUE(same(s.at(20, 20), 255, 255, 255));
  EXPECT_TRUE(s.empty(20, below + 3));
}

TEST_F(TextDraw, DisplaySpeedAndWaitsRevealCharacters)
{
  const auto shown = [](std::wstring text, double speed, double elapsed) {
    auto p = params(std::move(text));
    p.displaySpeed = speed;
    p.elapsed = elapsed;
    const Drawn d = draw(p);
    std::vector<bool> v;
    for (int i = 0; i < d.glyphs; ++i)
      v.push_back(!d.empty(i * 40 + 20, 20));
    return v;
  };
  // speed 2: the characters are due at 0, 0.5, 1.0 and 1.5
  EXPECT_EQ(shown(L"■■■■", 2, 1.2), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(shown(L"■■■■", 2, 0.5), (std::vector<bool>{true, true, false, false}));
  // a wait of 1 s per character shown so far: the fourth comes 3 s after the first three
  EXPECT_EQ(shown(L"■■■<w*1>■", 0, 2.9), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(shown(L"■■■<w*1>■", 0, 3.0), (std::vector<bool>{true, true, true, true}));
  // the speed tag changes the time per character from there on: due at 0, 0.1 and 1.1
  EXPECT_EQ(shown(L"■<r1>■■", 10, 1.1), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(shown(L"■<r1>■■", 10, 1.05), (std::vector<bool>{true, true, false}));

  // a clear tag, once reached, hides what came before and starts again at the top
  auto p = params(L"<#ff0000>■<c1>\n<#>■");
  p.elapsed = 2;
  const Drawn cleared = draw(p);
  EXPECT_TRUE(same(cleared.at(20, 20), 255, 255, 255)) << "the second glyph, at the top";
  p.elapsed = 0.5;
  EXPECT_TRUE(same(draw(p).at(20, 20), 255, 0, 0)) << "before the tag is due";

  // the total display time is known after measuring
  Media::TextDraw timed(params(L"■■<w2>■"));
  timed.drawLines(nullptr);
  EXPECT_DOUBLE_EQ(timed.displayTime(), 2.0);
}

TEST_F(TextDraw, VerticalColumnsAndLineAlignment)
{
  // vertical: the first column is at the right; columns are one size apart
  auto v = params(L"■■\n<#ff0000>■");
  v.vertical = true;
  const Drawn d = draw(v);
  ASSERT_EQ(d.image.width(), 80);
  EXPECT_TRUE(same(d.at(60, 20), 255, 255, 255));
  EXPECT_TRUE(same(d.at(60, 60), 255, 255, 255));
  EXPECT_TRUE(same(d.at(20, 20), 255, 0, 0));
  EXPECT_TRUE(d.empty(20, 60));

  // centred lines: the short line sits in the middle of the long one
  auto c = params(L"■\n■■■");
  c.lineAlign = 0.5f;
  const Drawn centred = draw(c);
  EXPECT_TRUE(same(centred.at(60, 20), 255, 255, 255));
  EXPECT_TRUE(centred.empty(20, 20));
  EXPECT_TRUE(centred.empty(100, 20));
  auto r = params(L"■\n■■■");
  r.lineAlign = 1;
  const Drawn right = draw(r);
  EXPECT_TRUE(same(right.at(100, 20), 255, 255, 255));
  EXPECT_TRUE(right.empty(60, 20));
}

TEST_F(TextDraw, FaceMetricsPerDirection)
{
  for (const wchar_t* family : {L"IPAGothic", L"DejaVu Sans"}) {
    Resource::FontFace face;
    face.setFont(family, 30, false, false, true, true);
    EXPECT_FLOAT_EQ(face.lineAdvance, 30) << "vertical: the line is one size wide";
    EXPECT_FLOAT_EQ(face.baseline, 15);
    EXPECT_GT(face.strikeThickness, 0);
    face.setFont(family, 30, false, false, false, false);
    EXPECT_FLOAT_EQ(face.baseline, face.ascent * face.designScale);
    EXPECT_EQ(face.strikeThickness, 0);
  }
  // vertical forms come from the face's own substitutions
  Resource::FontFace ipa;
  ipa.setFont(L"IPAGothic", 40, false, false, false, true);
  const uint32_t dash = ipa.glyphIndex(U'ー');
  EXPECT_NE(ipa.verticalGlyph(U'ー', dash), dash);
  EXPECT_TRUE(ipa.hasVerticalMetrics());
  const uint32_t a = ipa.glyphIndex(U'a');
  EXPECT_EQ(ipa.verticalGlyph(U'a', a), a);
}

TEST_F(TextDraw, BoldAndItalicOfAFaceWithoutThemAreSynthesized)
{
  // IPAGothic has one upright regular face: bold grows the ink by 1/24 em (0.83 px a side at 40),
  // italic leans the top to the right
  const auto with = [](bool bold, bool italic) {
    auto p = params(L"■");
    p.bold = bold;
    p.italic = italic;
    return draw(p);
  };
  const Drawn regular = with(false, false), bold = with(true, false), italic = with(false, true);
  EXPECT_TRUE(regular.empty(4, 20));
  EXPECT_FALSE(bold.empty(4, 20));
  EXPECT_TRUE(same(bold.at(5, 20), 255, 255, 255));
  EXPECT_TRUE(same(regular.at(7, 7), 255, 255, 255));
  EXPECT_TRUE(italic.empty(7, 7)) << "the top-left corner leans right";
  EXPECT_TRUE(same(italic.at(7, 33), 255, 255, 255)) << "the bottom stays";
}

TEST_F(TextDraw, StrikeThroughRunsAcrossTheGlyphsOfItsStyle)
{
  // two (half-width, 20 px) spaces carry no ink: only the strike line shows, at the face's
  // strike-out position
  Resource::FontFace face;
  face.setFont(kFont, 40, false, false, true, false);
  ASSERT_GT(face.strikeThickness, 0.5f);
  const Drawn d = draw(params(L"<s40,,S>  <s>  "));
  const int y = int(face.baseline - face.strikePosition + face.strikeThickness / 2);
  EXPECT_TRUE(same(d.at(10, y), 255, 255, 255)) << "on the line";
  EXPECT_TRUE(same(d.at(30, y), 255, 255, 255));
  EXPECT_TRUE(d.empty(60, y)) << "the strike ended with its style";
  EXPECT_TRUE(d.empty(10, y - 6));
}

TEST_F(TextDraw, AHugeTextIsMeasuredOnlyUpToTheImageLimit)
{
  // 100 MB of text cost 10 s a frame to lay out before its image was found too large to make.
  struct Case {
    const char* what;
    std::wstring text;
    float charSpacing;
    bool perGlyph;
    int glyphs; // -1: stopped after fewer than 1000
  };
  std::wstring lines;
  for (int i = 0; i < 200000; ++i)
    lines += L"■\n";
  const Case cases[] = {
      {"one long line", std::wstring(2000000, L'■'), 0, false, -1},
      {"many lines", lines, 0, false, -1},
      {"one long line, one image a glyph", std::wstring(2000000, L'■'), 0, true, -1},
      {"wide spacing", std::wstring(20, L'■'), 2000, false, -1},
      // One image a glyph: the sheet of twenty glyphs fits, however far apart they stand.
      {"wide spacing, one image a glyph", std::wstring(20, L'■'), 2000, true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = params(c.text);
    p.charSpacing = c.charSpacing;
    Media::TextDraw text(std::move(p));
    text.perGlyph = c.perGlyph;
    text.drawLines(nullptr);
    if (c.glyphs >= 0) {
      EXPECT_EQ(text.glyphCount(), c.glyphs);
      EXPECT_FALSE(text.stoppedAtLimit());
      EXPECT_LE(text.sheetWidth, Media::TextDraw::kMaxImageSide);
      continue;
    }
    EXPECT_LT(text.glyphCount(), 1000);
    EXPECT_TRUE(text.stoppedAtLimit());
    if (c.perGlyph)
      EXPECT_GT(std::ceil(double(text.sheetWidth)), Media::TextDraw::kMaxImageSide);
    else
      EXPECT_GT(std::max(text.imageWidth(), text.imageHeight()), Media::TextDraw::kMaxImageSide);
  }
}
