// What the timeline's object area paints: waveforms of audio objects from the waveform cache, and
// crowded rows whose copied names and bodies must give the pixels of drawing them in place.
#include <gtest/gtest.h>

#include <QImage>

#include "../common/EventLoop.h"
#include "../common/MediaTestSupport.h"
#include "../common/TestSupport.h"
#include "Cache/CacheService.h"
#include "Effect/EffectService.h"
#include "Effect/Input/MediaInputs.h"
#include "Plugin/InputService.h"
#include "TimelineSupport.h"
#include "Window/StyleBrushList.h"

using Brushes = Window::StyleBrushList;

namespace {

struct PaintFixture : TimelineTest::Fixture {
  explicit PaintFixture(int height = 500) : TimelineTest::Fixture(1000, height) { Effect::EffectService::acquire(); }
  ~PaintFixture() { Effect::EffectService::release(); }
  QImage paint()
  {
    timeline->procPaint();
    const auto& a = area->full;
    return s.service->backBuffer().copy(a.x, a.y, a.width, a.height);
  }
  // Pixels of exactly the colour in the rectangle (full-coverage text pixels for the text colour).
  static int count(const QImage& image, QColor colour, QRect r)
  {
    int n = 0;
    r &= image.rect();
    const QRgb c = colour.rgba();
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        n += image.pixel(x, y) == c;
    return n;
  }
};

bool sameColumn(const QImage& a, const QImage& b, int x, int top, int bottom)
{
  for (int y = top; y < bottom; ++y)
    if (a.pixel(x, y) != b.pixel(x, y))
      return false;
  return true;
}

std::int16_t loudThenSilent(std::uint32_t sample, int) { return sample < 8000 ? 16384 : 0; }

} // namespace

TEST(TimelinePaint, WaveformIsDrawnWhereThereIsSoundAndOnlyWithTheSwitchOn)
{
  PaintFixture f;
  MediaTest::Services media;
  TestSupport::TempDir dir;
  // one second of a constant half level, then one second of silence: pairs (128, 192), then (128, 128)
  TestSupport::writeFile(dir / "tone.wav", MediaTest::buildWav(MediaTest::waveFormat(1, 2, 8000, 16),
                                                               MediaTest::pcm16(16000, 2, loudThenSilent)));
  auto object = f.scene().createLayerObject(L"音声ファイル", 0, 0, 59);
  ASSERT_TRUE(object);
  dynamic_cast<Effect::AudioLoad&>(*object->chain.at(0)).file.path = MediaTest::wide(dir / "tone.wav");
  f.scene().updateLayers();
  f.scene().zoom = 30000; // 3 pixels a frame: the loud second is x 0..89, the silent one 90..179
  f.scene().cursorLayer = 5;
  f.timeline->setting.DisplayWaveform = 0;
  f.refresh();
  const int H = f.area->rowHeight, top = f.timeline->yOf(0);

  const QImage before = f.paint();
  f.timeline->setting.DisplayWaveform = 1;
  f.paint(); // asks for the waveform, which is built in the background
  auto& waveforms = media.caches().getWaveformCache();
  const std::wstring key = Plugin::InputService::MakeMultiTrackFileName(MediaTest::wide(dir / "tone.wav"), 0);
  ASSERT_TRUE(TestSupport::pumpUntil([&] { return waveforms.find({{key, 0}}) != nullptr; }));
  const QImage on = f.paint();
  f.timeline->setting.DisplayWaveform = 0;
  const QImage off = f.paint();

  EXPECT_EQ(off, before);
  for (int x = 60; x < 86; ++x) {
    SCOPED_TRACE(x);
    EXPECT_FALSE(sameColumn(on, off, x, top + 6, top + H));
    // the band lies between the level's top and the silence line, below nothing changed
    const double t = (H - 6) / 256.0;
    EXPECT_TRUE(sameColumn(on, off, x, top + int(H - t * 128) + 1, top + H));
    EXPECT_TRUE(sameColumn(on, off, x, top + 6, top + int(H - t * 192) - 1));
  }
  for (int x = 95; x < 178; ++x)
    EXPECT_TRUE(sameColumn(on, off, x, top, top + H)) << x;

  // Emphasised: the first colour, and the name is left out.
  f.timeline->setting.DisplayWaveform = 1;
  f.timeline->setting.HideObjectNameWaveform = 1;
  const QImage emphasised = f.paint();
  const QRect body(0, top + 6, 180, H - 6);
  const QColor text = f.colour(Brushes::Text);
  EXPECT_GT(PaintFixture::count(on, text, body), 0);
  EXPECT_EQ(PaintFixture::count(emphasised, text, body), 0);
  EXPECT_NE(emphasised.pixel(70, top + int(H - (H - 6) / 256.0 * 160)),
            on.pixel(70, top + int(H - (H - 6) / 256.0 * 160)));
}

TEST(TimelinePaint, CopiedNamesAndBodiesGiveThePixelsOfDrawingInPlace)
{
  PaintFixture f(1000);
  // Rows of named objects from 1 to 60 frames (3 to 180 pixels at zoom 30000): names that fit,
  // that are cut, that get no room; selected, hidden, disabled and filter objects.
  const int lengths[] = {2, 1, 3, 2, 2, 7, 2, 4, 2, 20, 3, 2};
  const wchar_t* kinds[] = {L"図形", L"画像ファイル", L"座標", L"音量調整", L"図形"};
  int names = 0;
  for (int layer = 0; layer < 40; ++layer) {
    int frame = layer % 3;
    for (int i = 0; frame < 330; ++i) {
      const int length = lengths[(i + layer) % 12];
      auto o = f.scene().createLayerObject(kinds[(i + layer) % 5], layer, frame, frame + length - 1);
      ASSERT_TRUE(o);
      if (i % 7 == 3)
        f.edit->selectObject(o, false);
      if (i % 11 == 5)
        o->chain[0]->disabled = 1;
      names += length >= 2;
      frame += length;
    }
  }
  f.scene().ensureLayer(4).settings()->hide = true;
  f.scene().updateLayers();
  f.scene().zoom = 30000;
  f.scene().cursorLayer = 30;
  ASSERT_GT(names, 2000);

  struct Case {
    int displayFrame;
    int fromHead;
  };
  for (const Case c : {Case{0, 0}, Case{7, 0}, Case{7, 1}, Case{250, 1}}) {
    SCOPED_TRACE(testing::Message() << "first frame " << c.displayFrame << ", names from head " << c.fromHead);
    f.scene().displayFrame = c.displayFrame;
    f.timeline->setting.DisplayObjectNameFromHead = c.fromHead;
    f.refresh();
    f.area->paintCache.enabled = false;
    const QImage inPlace = f.paint();
    f.area->paintCache.enabled = true;
    const QImage copied = f.paint();
    const QImage again = f.paint(); // from the filled cache
    ASSERT_EQ(copied.size(), inPlace.size());
    if (copied != inPlace) {
      int differing = 0;
      for (int y = 0; y < copied.height(); ++y)
        for (int x = 0; x < copied.width(); ++x)
          differing += copied.pixel(x, y) != inPlace.pixel(x, y);
      ADD_FAILURE() << differing << " pixels differ";
    }
    EXPECT_EQ(again, copied);
    EXPECT_GT(PaintFixture::count(inPlace, f.colour(Brushes::Text), inPlace.rect()), 100);
    EXPECT_GT(PaintFixture::count(inPlace, f.colour(Brushes::TextDisable), inPlace.rect()), 5);
  }
}

TEST(TimelinePaint, MoviesWithSoundCarryTheAudioBandInTheLowerHalf)
{
  PaintFixture f;
  f.timeline->setting.DisplayWaveform = 0;
  for (int layer : {0, 1}) {
    auto movie = f.scene().createLayerObject(L"動画ファイル", layer, 0, 99);
    ASSERT_TRUE(movie);
    auto& input = dynamic_cast<Effect::MovieLoad&>(*movie->chain.at(0));
    input.file.path = L"/nowhere/movie.avi";
    input.withAudio.value = layer == 0;
  }
  f.scene().updateLayers();
  f.scene().cursorLayer = 5;
  f.refresh();
  const QImage image = f.paint();
  const int H = f.area->rowHeight, band = (H + 5) / 2 + 1;
  const int with = f.timeline->yOf(0), without = f.timeline->yOf(1);
  for (int y = 6; y < H; ++y) {
    SCOPED_TRACE(y);
    // the body's gradient runs across, so one column shows the band against the same body
    EXPECT_EQ(image.pixel(60, with + y) != image.pixel(60, without + y), y >= band);
  }
}

TEST(TimelinePaint, NameOfAnObjectStartingLeftOfTheViewFollowsTheHeadSwitch)
{
  PaintFixture f;
  f.scene().createLayerObject(L"図形", 0, 0, 4999);
  f.scene().updateLayers();
  f.scene().displayFrame = 200; // the object starts 200 pixels left of the view
  f.scene().cursorLayer = 5;
  const int top = f.timeline->yOf(0);
  // the text is far lighter than the body and the row
  auto lightPixels = [&](const QImage& image) {
    int n = 0;
    for (int y = top; y < top + f.area->rowHeight; ++y)
      for (int x = 0; x < 60; ++x)
        n += qRed(image.pixel(x, y)) > 0xa0;
    return n;
  };
  for (int fromHead : {1, 0}) {
    SCOPED_TRACE(fromHead);
    f.timeline->setting.DisplayObjectNameFromHead = fromHead;
    f.refresh();
    const QImage image = f.paint();
    // on: drawn from x = 1; off: it lies at x = -196, wholly outside
    ASSERT_EQ(f.scene().displayFrame, 200);
    EXPECT_EQ(lightPixels(image) > 10, fromHead == 1);
  }
}
