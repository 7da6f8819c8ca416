// The PNG, JPEG and sequence writers, read back with Qt's image readers.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

#include "Dialog/AnswerSeam.h"
#include "ExportTestSupport.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/File/JpgFileSave.h"
#include "Plugin/File/PngFileSave.h"
#include "Plugin/File/SequentialFileSave.h"
#include "Plugin/OutputService.h"
#include "TestSupport.h"

namespace {

using namespace ExportTest;

// Saves one known frame through a still writer into a temporary folder, reads the file back with
// Qt and compares the pixels with makeFrame() for the same frame number. The scene names the frame
// and size, the ToneSource renders it, and the read-ahead reaches that source through a raw
// pointer. A test that replaces the source must therefore also set readAhead.source before it
// saves.
struct ImageExport : ::testing::Test {
  TestSupport::TempDir dir{"tavrin2-image"};
  Plugin::OutputReadAhead readAhead;
  Plugin::OutputScene s = scene(64, 36, 29);
  std::unique_ptr<ToneSource> source;

  void SetUp() override
  {
    // The still writers take the cursor frame, whatever the selection.
    s.cursorFrame = 7;
    // Frame 7 lies outside the selection 2 to 4, so a writer that took a selected frame would fail
    // the pixel comparison.
    s.selectStart = 2;
    s.selectEnd = 4;
    source = std::make_unique<ToneSource>(s);
    readAhead.source = source.get();
  }
  // Members are destroyed in reverse order, so the source goes before the read-ahead. Dropping the
  // held video and the pointer here keeps the read-ahead from referring to a source that is gone.
  void TearDown() override
  {
    readAhead.video.clear();
    readAhead.source = nullptr;
  }
  // A file that is absent or can't be decoded gives a null image, which the tests check with
  // isNull().
  QImage load(const std::filesystem::path& p) { return QImage(QString::fromStdString(p.string())); }
};

TEST_F(ImageExport, PngKeepsTheFramesAlphaOrIsOpaque)
{
  Plugin::PngFileSave writer;
  const auto file = dir / "still.png";
  const auto frame = makeFrame(7, Media::FORMAT_B8G8R8A8_UNORM, 64, 36);
  Plugin::PngFileSaveFile(file.wstring(), s, readAhead, writer).save();
  QImage image = load(file);
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.hasAlphaChannel());
  image = image.convertToFormat(QImage::Format_ARGB32);
  // Steps of 5 and 7 sample 8 rows and 10 columns, which also spreads the samples over different
  // column positions.
  for (int y = 0; y < 36; y += 5)
    for (int x = 0; x < 64; x += 7) {
      const std::uint8_t* p = frame->row(std::uint32_t(y)) + 4 * x;
      const QRgb got = image.pixel(x, y);
      // Stored straight: the premultiplied frame divided by its alpha.
      ASSERT_EQ(qAlpha(got), p[3]);
      // A premultiplied blue of 60 at alpha 128 is stored as 60 * 255 / 128 = 119.5, so the
      // tolerance of 1 absorbs the rounding. The sampled pixels need a non-zero alpha, as 0 / 0
      // would fail the comparison.
      EXPECT_NEAR(qBlue(got), p[0] * 255.0 / p[3], 1.0) << x << "," << y;
      EXPECT_NEAR(qGreen(got), p[1] * 255.0 / p[3], 1.0);
      EXPECT_NEAR(qRed(got), p[2] * 255.0 / p[3], 1.0);
    }

  // The second save replaces the same file. Calling save() directly asks no overwrite question.
  writer.transparent = 0;
  Plugin::PngFileSaveFile(file.wstring(), s, readAhead, writer).save();
  image = load(file);
  EXPECT_FALSE(image.hasAlphaChannel());
  const auto opaque = makeFrame(7, Media::FORMAT_B8G8R8X8_UNORM, 64, 36);
  const std::uint8_t* p = opaque->row(20) + 4 * 30;
  // Without alpha there is no division and PNG is lossless, so the colour has to match exactly.
  EXPECT_EQ(image.pixel(30, 20), qRgb(p[2], p[1], p[0]));
  EXPECT_EQ(writer.getSettingText(), L"PNGファイル(透過無し)");
}

TEST_F(ImageExport, JpegQualityIsClampedAndDecides)
{
  Plugin::JpgFileSave writer;
  const auto frame = makeFrame(7, Media::FORMAT_B8G8R8X8_UNORM, 64, 36);
  // Mean absolute difference per colour channel, over 64 * 36 * 3 = 6912 values. The fourth byte
  // of the frame is left out.
  auto meanError = [&](const std::filesystem::path& file) {
    const QImage image = load(file).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 64; ++x) {
        const std::uint8_t* p = frame->row(std::uint32_t(y)) + 4 * x;
        const QRgb got = image.pixel(x, y);
        sum += std::abs(qBlue(got) - p[0]) + std::abs(qGreen(got) - p[1]) + std::abs(qRed(got) - p[2]);
      }
    return sum / (64 * 36 * 3);
  };
  // Out-of-range values may be put in the field; getQuality() brings them into 1 to 100, so 500
  // reads as 100 and 0 as 1.
  writer.quality = 500;
  EXPECT_EQ(writer.getQuality(), 100);
  EXPECT_EQ(writer.getSettingText(), L"JPEG品質:100");
  const auto best = dir / "best.jpg";
  Plugin::JpgFileSaveFile(best.wstring(), s, readAhead, writer).save();
  writer.quality = 0;
  EXPECT_EQ(writer.getQuality(), 1);
  const auto worst = dir / "worst.jpg";
  Plugin::JpgFileSaveFile(worst.wstring(), s, readAhead, writer).save();

  // The getter alone would pass even if the encoder ignored the setting. File size and error
  // together show that the quality reaches the encoder.
  EXPECT_GT(std::filesystem::file_size(best), std::filesystem::file_size(worst));
  EXPECT_LT(meanError(best), 2.0);
  EXPECT_GT(meanError(worst), meanError(best));
}

// Adds the sequence writer and a seam that answers the message boxes from pushed answers and
// records each call, so no test waits for a user.
struct Sequence : ImageExport {
  Plugin::SequentialFileSave writer;
  Dialog::AnswerSeam seam;

  // The last argument of scene() is the last frame's index, hence frames - 1. The job uses the
  // fixture's read-ahead and writer, so it must not outlive the test.
  std::shared_ptr<Plugin::SequentialFileSaveFile> job(const std::string& name, std::int32_t frames)
  {
    Plugin::OutputScene sc = scene(16, 16, frames - 1);
    return std::make_shared<Plugin::SequentialFileSaveFile>((dir / name).wstring(), true, sc, readAhead, writer);
  }
};

TEST_F(Sequence, NamesHaveTheDigitsOfTheFrameCount)
{
  struct Case {
    const char* chosen;
    std::int32_t frames;
    const char* first;
    const char* last;
  };
  // The width comes from the count, not from the last index: 10 frames give two digits although
  // the last number is 9. The number goes before the last dot, so "a.b.png" becomes "a.b0.png".
  const Case cases[] = {
      {"shot.png", 9, "shot0.png", "shot8.png"},
      {"shot.png", 10, "shot00.png", "shot09.png"},
      {"shot.jpg", 1000, "shot0000.jpg", "shot0999.jpg"},
      {"Shot.PNG", 250, "Shot000.PNG", "Shot249.PNG"}, // the mode from the lower-cased extension
      {"a.b.png", 2, "a.b0.png", "a.b1.png"},
  };
  for (const Case& c : cases) {
    auto j = job(c.chosen, c.frames);
    ASSERT_TRUE(j->prepare()) << c.chosen;
    EXPECT_EQ(j->makeFileName(0), (dir / c.first).wstring());
    EXPECT_EQ(j->makeFileName(c.frames - 1), (dir / c.last).wstring());
  }
  // None of the numbered names exists yet, so prepare() had nothing to ask.
  EXPECT_TRUE(seam.calls().empty());

  EXPECT_FALSE(job("shot.jpeg", 3)->prepare());
  ASSERT_EQ(seam.calls().size(), 1u);
  EXPECT_EQ(seam.calls()[0].kind, Dialog::AnswerSeam::Warning);
  EXPECT_EQ(seam.calls()[0].text, L"対応していないファイル拡張子です");
}

TEST_F(Sequence, AnyExistingNumberedFileIsAskedAbout)
{
  // Only the last of the ten names exists, so a check of the first name or of the unnumbered
  // "shot.png" would miss it.
  TestSupport::writeFile(dir / "shot09.png", "old");
  seam.push(Dialog::AnswerSeam::Cancel);
  EXPECT_FALSE(job("shot.png", 10)->prepare());
  seam.push(Dialog::AnswerSeam::Ok);
  EXPECT_TRUE(job("shot.png", 10)->prepare());
  ASSERT_EQ(seam.calls().size(), 2u);
  EXPECT_EQ(seam.calls()[0].kind, Dialog::AnswerSeam::Confirm);
  EXPECT_EQ(seam.calls()[0].text, L"同名のファイルが存在しています\n上書きしますか？");
  // Cancel as the default keeps the existing files when the box is merely dismissed.
  EXPECT_EQ(seam.calls()[0].defaultAnswer, Dialog::AnswerSeam::Cancel);
}

// More files than encoders run at once: each reuses the buffers of an earlier one and still holds
// its own frame.
TEST_F(Sequence, FilesAreNumberedFromTheRangesFirstFrame)
{
  Plugin::OutputScene sc = scene(16, 16, 9);
  sc.selectStart = 7; // given end first: frames 1 to 7
  sc.selectEnd = 1;
  source = std::make_unique<ToneSource>(sc);
  // Assigning the new source destroyed the one from SetUp(), so the pointer has to be renewed
  // before anything is rendered.
  readAhead.source = source.get();
  Plugin::SequentialFileSaveFile j((dir / "cut.png").wstring(), true, sc, readAhead, writer);
  ASSERT_TRUE(j.prepare());
  ASSERT_TRUE(j.save());
  // With seven files on at most three encoders, some encoder's buffers serve a third time. Raising
  // kEncoders stops the build here until the range is made longer.
  static_assert(7 > 2 * Plugin::SequentialFileSaveFile::kEncoders);
  for (int i = 0; i < 7; ++i) {
    QImage image = load(dir / ("cut" + std::to_string(i) + ".png"));
    ASSERT_FALSE(image.isNull()) << i;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // File i holds frame 1 + i: "cut0.png" is frame 1 and "cut6.png" is frame 7.
    const auto frame = makeFrame(1 + i, Media::FORMAT_B8G8R8A8_UNORM, 16, 16);
    // Counts differing rows, so a bad file gives one failure with its extent instead of up to
    // sixteen.
    int wrong = 0;
    for (std::uint32_t y = 0; y < 16; ++y)
      wrong += std::memcmp(image.constScanLine(int(y)), frame->row(y), 16 * 4) != 0;
    EXPECT_EQ(wrong, 0) << i;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "cut7.png"));
}

// Transparency asked for is in every file, also in one whose frame is opaque throughout.
TEST_F(Sequence, WithTransparencyEveryPngHasAnAlphaChannel)
{
  Plugin::OutputScene sc = scene(16, 16, 2);
  // The still writer takes the cursor frame, so "still.png" gets the opaque frame 1 as well.
  sc.cursorFrame = 1;
  source = std::make_unique<ToneSource>(sc);
  source->opaqueVideo = {1};
  readAhead.source = source.get();
  Plugin::SequentialFileSaveFile j((dir / "alpha.png").wstring(), true, sc, readAhead, writer);
  ASSERT_TRUE(j.prepare());
  ASSERT_TRUE(j.save());
  Plugin::PngFileSave still;
  Plugin::PngFileSaveFile((dir / "still.png").wstring(), sc, readAhead, still).save();
  struct File {
    const char* name;
    std::int32_t frame;
    bool opaque;
  };
  for (const File f : {File{"alpha0.png", 0, false}, File{"alpha1.png", 1, true}, File{"alpha2.png", 2, false},
                       File{"still.png", 1, true}}) {
    const std::string bytes = TestSupport::readFile(dir / f.name);
    // Byte 25 is the colour type: 8 bytes of signature, 8 of chunk length and type, 8 of width and
    // height, 1 of bit depth. The size check keeps the index inside the string.
    ASSERT_GT(bytes.size(), 26u) << f.name;
    EXPECT_EQ(int(bytes[25]), 6) << f.name; // colour type RGBA
    QImage image = load(dir / f.name);
    EXPECT_TRUE(image.hasAlphaChannel()) << f.name;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto frame = makeFrame(f.frame, Media::FORMAT_B8G8R8A8_UNORM, 16, 16, f.opaque);
    int wrong = 0;
    for (std::uint32_t y = 0; y < 16; ++y)
      wrong += std::memcmp(image.constScanLine(int(y)), frame->row(y), 16 * 4) != 0;
    EXPECT_EQ(wrong, 0) << f.name;
  }
}

TEST_F(Sequence, AFrameThatIsNotRenderedStopsTheSequenceAfterTheFilesBeforeIt)
{
  Plugin::OutputScene sc = scene(16, 16, 8);
  source = std::make_unique<ToneSource>(sc);
  source->missingVideo = {5};
  readAhead.source = source.get();
  writer.transparent = 0;
  Plugin::SequentialFileSaveFile j((dir / "part.jpg").wstring(), true, sc, readAhead, writer);
  ASSERT_TRUE(j.prepare());
  // save() throws instead of returning false, and the text names the frame. Files 0 to 4 have to
  // be complete by then, and 5 to 8 must not exist.
  EXPECT_NE(TestSupport::exceptionText([&] { j.save(); }).find("frame = 5"), std::string::npos);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(std::filesystem::exists(dir / ("part" + std::to_string(i) + ".jpg")), i < 5) << i;
}

// The encoders run side by side; one that fails ends the export with its reason once the files
// in progress are done, and the frames before it are on disk.
TEST_F(Sequence, AnEncoderThatFailsEndsTheExportWithItsReason)
{
  Plugin::OutputScene sc = scene(16, 16, 11);
  source = std::make_unique<ToneSource>(sc);
  readAhead.source = source.get();
  std::filesystem::create_directories(dir / "run06.png"); // a folder where frame 6 goes
  Plugin::SequentialFileSaveFile j((dir / "run.png").wstring(), true, sc, readAhead, writer);
  // The folder counts as an existing name, so prepare() asks about it. Without this answer the
  // export would not get as far as the encoder.
  seam.push(Dialog::AnswerSeam::Ok); // overwrite
  ASSERT_TRUE(j.prepare());
  EXPECT_NE(TestSupport::exceptionText([&] { j.save(); }).find("Media::ImageService::saveToFile"), std::string::npos);
  // Only the files before the failing one are certain. Later frames may already have been under
  // way in other encoders, so nothing is claimed about them.
  for (int i = 0; i < 6; ++i)
    EXPECT_FALSE(load(dir / ("run0" + std::to_string(i) + ".png")).isNull()) << i;
}

// A save dialog that gives the refused name back unchanged (an unattended export) ends the
// set-up after the second refusal instead of asking for ever.
TEST_F(Sequence, TheSameNameRefusedTwiceEndsTheSetUp)
{
  Plugin::OutputService& service = Plugin::OutputService::acquire();
  TestSupport::writeFile(dir / "shot0.png", "old"); // an empty scene: one frame
  struct Case {
    std::vector<std::wstring> names;
    int shown;
    bool made;
  };
  const std::wstring existing = (dir / "shot.png").wstring(), jpeg = (dir / "shot.jpeg").wstring(),
                     fresh = (dir / "new.png").wstring();
  // The set-up ends when a refused name equals the one refused just before. In the third case the
  // fourth dialog repeats the last name, existing, right after its refusal, which makes 4.
  const Case cases[] = {
      {{existing}, 2, false},                 // answered No twice
      {{jpeg}, 2, false},                     // refused extension twice
      {{existing, jpeg, existing}, 4, false}, // different names in a row are asked again
      {{existing, fresh}, 2, true},
  };
  for (const Case& c : cases) {
    int shown = 0;
    Plugin::OutputPlugin::Dialogs dialogs;
    dialogs.saveFile = [&](std::wstring& path, Plugin::OutputPlugin&, bool, bool) {
      if (shown >= 10)
        return false; // the loop this test guards against
      // Past the end of the list the last name is given again, like a dialog that always returns
      // the same answer.
      path = c.names[std::min(std::size_t(shown++), c.names.size() - 1)];
      return true;
    };
    Plugin::OutputPlugin::setDialogs(dialogs);
    seam.clear();
    EXPECT_EQ(bool(writer.createOutputFile()), c.made) << c.names.size();
    EXPECT_EQ(shown, c.shown) << c.names.size();
  }
  EXPECT_EQ(TestSupport::readFile(dir / "shot0.png"), "old");
  // The installed callback refers to locals of the loop above, so it must be removed before
  // anything else can call it.
  Plugin::OutputPlugin::setDialogs({});
  Plugin::OutputService::release();
  (void)service;
}

TEST_F(Sequence, TheSaveDialogComesBackUntilANameIsAccepted)
{
  Plugin::OutputService& service = Plugin::OutputService::acquire();
  std::vector<std::wstring> answers = {(dir / "x.jpeg").wstring(), (dir / "x.png").wstring()};
  int shown = 0;
  Plugin::OutputPlugin::Dialogs dialogs;
  dialogs.saveFile = [&](std::wstring& path, Plugin::OutputPlugin&, bool defaultExtension, bool overwritePrompt) {
    // The writer checks extension and overwriting itself: a dialog would ask about "x.png", while
    // the files on disk are "x0.png" and so on.
    EXPECT_FALSE(defaultExtension);
    EXPECT_FALSE(overwritePrompt);
    // Running out of answers acts as a cancel, which the second createOutputFile() below relies
    // on.
    if (shown >= int(answers.size()))
      return false;
    path = answers[std::size_t(shown++)];
    return true;
  };
  Plugin::OutputPlugin::setDialogs(dialogs);
  auto made = writer.createOutputFile();
  ASSERT_TRUE(made);
  EXPECT_EQ(shown, 2);
  // The job keeps the name as chosen; the numbers are added only when file names are made.
  EXPECT_EQ(made->path, answers[1]);
  EXPECT_TRUE(made->notify);
  EXPECT_FALSE(writer.createOutputFile()); // cancelled
  Plugin::OutputPlugin::setDialogs({});
  // The job is dropped while the service is still held.
  made.reset();
  Plugin::OutputService::release();
  (void)service;
}

} // namespace
