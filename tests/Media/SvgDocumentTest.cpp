// SVG figures: single-colour documents take the figure's colour (attribute and style fills, each
// keeping its alpha), several colours stay, a document without fills draws in the colour, a root
// size without a view box is drawn 1:1, and bad files give nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "FifoFile.h"
#include "GpuTestSupport.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/SvgDocument.h"
#include "TestSupport.h"

namespace {

const std::array<float, 4> kBlue{0, 0, 1, 1};

struct Drawn {
  std::vector<GpuTest::Pixel> pixels;
  GpuTest::Pixel at(int x, int y) const { return pixels[std::size_t(y * 16 + x)]; }
};

class Svg : public ::testing::Test {
protected:
  std::wstring write(const std::string& name, const std::string& body)
  {
    TestSupport::writeFile(dir / name, "<svg xmlns='http://www.w3.org/2000/svg' " + body + "</svg>");
    return TestSupport::widePath(dir / name);
  }
  static Drawn draw(const std::wstring& path)
  {
    GpuTest::service();
    auto image = Media::renderSvgFile(path, 16, 16, kBlue);
    if (!image)
      return {};
    EXPECT_EQ(image->width(), 16u);
    return {GpuTest::readPixels(*image)};
  }
  TestSupport::TempDir dir;
};

::testing::AssertionResult is(const GpuTest::Pixel& p, const GpuTest::Pixel& e)
{
  for (int i = 0; i < 4; ++i)
    if (std::fabs(p[std::size_t(i)] - e[std::size_t(i)]) > 0.01f)
      return ::testing::AssertionFailure()
             << "(" << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3] << ") expected (" << e[0] << ", " << e[1]
             << ", " << e[2] << ", " << e[3] << ")";
  return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(Svg, SingleColourDocumentsTakeTheFigureColour)
{
  // Two fills of one red, one of them half transparent, one written as a style: all blue, the
  // alpha kept (premultiplied in the image).
  const auto red = draw(write("red.svg", "viewBox='0 0 16 16'>"
                                         "<rect width='16' height='8' fill='#ff0000'/>"
                                         "<rect y='8' width='8' height='8' fill='rgba(255,0,0,0.5)'/>"
                                         "<rect x='8' y='8' width='8' height='8' style='stroke:none;fill:red'/>"));
  ASSERT_FALSE(red.pixels.empty());
  EXPECT_TRUE(is(red.at(4, 4), {0, 0, 1, 1}));
  EXPECT_TRUE(is(red.at(4, 12), {0, 0, 0.5f, 0.5f}));
  EXPECT_TRUE(is(red.at(12, 12), {0, 0, 1, 1}));

  // No fill anywhere: the document draws white, then takes the colour.
  const auto plain = draw(write("plain.svg", "viewBox='0 0 4 4'><circle cx='2' cy='2' r='2'/>"));
  EXPECT_TRUE(is(plain.at(8, 8), {0, 0, 1, 1}));
  EXPECT_TRUE(is(plain.at(0, 0), {0, 0, 0, 0}));

  // Two colours: the document keeps them.
  const auto two = draw(write("two.svg", "viewBox='0 0 2 1'><rect width='1' height='1' fill='#00ff00'/>"
                                         "<rect x='1' width='1' height='1' style='fill: #ff0000'/>"));
  EXPECT_TRUE(is(two.at(2, 8), {0, 1, 0, 1}));
  EXPECT_TRUE(is(two.at(12, 8), {1, 0, 0, 1}));
}

TEST_F(Svg, ARootSizeWithoutAViewBoxIsDrawnOneToOne)
{
  // width/height 8 and no view box: the size becomes 16, the content keeps its 8 pixels.
  const auto sized = draw(write("sized.svg", "width='8' height='8'><rect width='8' height='8' fill='#808080'/>"));
  ASSERT_FALSE(sized.pixels.empty());
  EXPECT_GT(sized.at(7, 7)[3], 0.99f);
  EXPECT_TRUE(is(sized.at(9, 9), {0, 0, 0, 0}));
  EXPECT_TRUE(is(sized.at(3, 12), {0, 0, 0, 0}));
}

TEST_F(Svg, BadFilesGiveNothingAndTheExtensionDecidesWhatIsAnSvgFile)
{
  const std::wstring good = write("good.svg", "viewBox='0 0 1 1'><rect width='1' height='1'/>");
  TestSupport::writeFile(dir / "cut.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect");
  TestSupport::writeFile(dir / "html.svg", "<html><body/></html>");
  EXPECT_TRUE(Media::canLoadSvgFile(good));
  TestSupport::FifoFile fifo(dir / "pipe.svg");
  for (const char* bad : {"missing.svg", "cut.svg", "html.svg", "pipe.svg"}) {
    const std::wstring path = TestSupport::widePath(dir / bad);
    EXPECT_FALSE(Media::canLoadSvgFile(path)) << bad;
    EXPECT_TRUE(draw(path).pixels.empty()) << bad;
  }
  EXPECT_FALSE(fifo.readerBlocked());
  const struct {
    const wchar_t* path;
    bool svg;
  } names[] = {{L"a.svg", true}, {L"dir/a.SVG", true}, {L"a.svgz", false}, {L"a.svg.png", false}, {L"svg", false}};
  for (const auto& n : names)
    EXPECT_EQ(Media::isSvgFile(n.path), n.svg) << n.path;
}
