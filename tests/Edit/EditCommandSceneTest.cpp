// Scenes made for or fitted to a dropped media file.
#include "EditCommandFixture.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectItemFile.h"
#include "MediaTestSupport.h"

using Edit::EditCommand;

namespace {

// Keeps the media test services alive on top of the command fixture: they are created after the
// edit service and its registry and destroyed before them.
class SceneFromFile : public EditCommandFixture {
protected:
  void SetUp() override
  {
    EditCommandFixture::SetUp();
    services = std::make_unique<MediaTest::Services>();
  }
  void TearDown() override
  {
    // Undoes SetUp in reverse order, so the media services go while the edit service and the
    // registry they were built after still exist.
    services.reset();
    EditCommandFixture::TearDown();
  }
  // Folds five scene fields into one string such as "48x32 25/1 22050" (size, rate/scale, audio
  // rate), so that a single comparison covers them and a failure prints both formats in full.
  std::string format(const Edit::Scene& s)
  {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + " " + std::to_string(s.videoRate) + "/" +
           std::to_string(s.videoScale) + " " + std::to_string(s.audioRate);
  }
  std::unique_ptr<MediaTest::Services> services;
};

// Three files made by ffmpeg: a movie without sound, a movie with sound and a still.
struct Files {
  std::wstring silent, sound, still;
};

// Each ffmpegFiles call gets the inputs and one output name with its options, hence the [0]. The
// three files have different sizes, so a format taken from the wrong file shows.
Files makeFiles()
{
  const auto silent = MediaTest::ffmpegFiles("-f lavfi -i color=c=red:size=64x48:rate=24",
                                             {{"scene-silent.avi", "-frames:v 3 -c:v rawvideo -pix_fmt bgr24"}});
  // The two generated sources have no end of their own. Three frames at 25 per second last 0.12 s,
  // and -t 0.12 ends the tone with the picture.
  const auto sound = MediaTest::ffmpegFiles(
      "-f lavfi -i color=c=red:size=48x32:rate=25 -f lavfi -i sine=frequency=440:sample_rate=22050",
      {{"scene-sound.avi", "-frames:v 3 -t 0.12 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le"}});
  const auto still = MediaTest::ffmpegFiles("-f lavfi -i color=c=red:size=40x20", {{"scene-still.png", "-frames:v 1"}});
  return {MediaTest::wide(silent[0]), MediaTest::wide(sound[0]), MediaTest::wide(still[0])};
}

} // namespace

TEST_F(SceneFromFile, AMovieDroppedOnTheSceneGivesItsFormat)
{
  const Files files = makeFiles();
  const std::string own = format(scene());
  const std::string ownAudio = std::to_string(scene().audioRate);
  struct Case {
    const char* what;
    std::wstring path;
    std::string result;
  };
  const Case cases[] = {
      {"a still changes nothing", files.still, own},
      {"a movie without sound keeps the audio rate", files.silent, "64x48 24/1 " + ownAudio},
      {"a movie with sound gives its audio rate", files.sound, "48x32 25/1 22050"},
  };
  // The cases run on the same scene without a reset, so their order matters: the still expects the
  // starting format, and the silent movie expects the starting audio rate, which only the last
  // case replaces.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t steps = stepCount();
    edit->updateSceneSetting(c.path);
    EXPECT_EQ(format(scene()), c.result);
    EXPECT_EQ(stepCount(), steps) << "not undoable";
  }
}

TEST_F(SceneFromFile, ADroppedFileBecomesANewSceneWithTheFileOnIt)
{
  const Files files = makeFiles();
  // Kept as a number because scene() follows the current scene, and that changes once a scene has
  // been made.
  const int root = scene().id;
  const size_t scenes = edit->getProject().getSceneList().size();

  // A file no input reads is refused before any dialog.
  const TestSupport::TempDir dir("tavrin2-scene");
  const std::filesystem::path other = dir / "notes.dat";
  TestSupport::writeFile(other, "not media");
  EXPECT_FALSE(EditCommand::createSceneFromFile(MediaTest::wide(other), root));
  // The event loop runs for a moment so that a box which was posted rather than shown at once is
  // counted as well.
  TestSupport::pumpFor(30);
  ASSERT_EQ(answers.calls().size(), 1u);
  EXPECT_EQ(answers.calls()[0].text,
            L"このファイルには対応していません\n\n" + MediaTest::wide(other) + L"\nnot supported file.");

  Dialog::DialogSeam dialogs;
  // Escape must leave the scene list at its old length, although the file itself is readable.
  dialogs.push([](Dialog::DialogTemplate& d) { DialogTest::pressEscape(d); });
  EXPECT_FALSE(EditCommand::createSceneFromFile(files.silent, root));
  EXPECT_EQ(edit->getProject().getSceneList().size(), scenes);

  dialogs.push([](Dialog::DialogTemplate& d) { DialogTest::submit(d); });
  ASSERT_TRUE(EditCommand::createSceneFromFile(files.silent, root));
  EXPECT_EQ(edit->getProject().getSceneList().size(), scenes + 1);
  const auto made = edit->getCurrentScene();
  EXPECT_NE(made->id, root) << "the new scene is current";
  // The name is the file's without folder and extension (the test files carry a hash in theirs).
  EXPECT_EQ(made->name, std::filesystem::path(files.silent).stem().wstring());
  // The silent movie brings no audio rate, so the expected one is read from the scene it was
  // dropped on.
  EXPECT_EQ(format(*made), "64x48 24/1 " + std::to_string(edit->getProject().findScene(root)->audioRate));
  const auto& objects = made->getLayerEntry(0).objects;
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->startFrame, 0);
  // The cast to a reference throws if the first effect of the object is of another type, so a
  // wrong input effect fails the test here.
  auto& movie = dynamic_cast<Effect::MovieLoad&>(*objects[0]->chain.at(0));
  EXPECT_EQ(movie.file.path, files.silent);
  EXPECT_EQ(made->focusObject, objects[0]);

  // The next one goes before the scene it was dropped on, with the sound's audio rate.
  dialogs.push([](Dialog::DialogTemplate& d) { DialogTest::submit(d); });
  ASSERT_TRUE(EditCommand::createSceneFromFile(files.sound, made->id));
  EXPECT_EQ(format(scene()), "48x32 25/1 22050");
  EXPECT_LT(scene().displayOrder, made->displayOrder);
}

TEST_F(SceneFromFile, AnSvgFileBecomesAFigureSceneAndABrokenOneIsRefused)
{
  const TestSupport::TempDir dir("tavrin2-scene");
  // The extension is in capitals, so a check for the lower-case form alone would not take this
  // file as a figure.
  TestSupport::writeFile(dir / "Mark.SVG", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1 1'>"
                                           "<rect width='1' height='1'/></svg>");
  // Ends inside the rect tag, so it is not well-formed XML in spite of its name.
  TestSupport::writeFile(dir / "cut.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect");
  const int root = scene().id;
  const size_t scenes = edit->getProject().getSceneList().size();
  // An SVG that does not open is read as media, which it is not either.
  EXPECT_FALSE(EditCommand::createSceneFromFile(TestSupport::widePath(dir / "cut.svg"), root));
  EXPECT_EQ(edit->getProject().getSceneList().size(), scenes);

  Dialog::DialogSeam dialogs;
  dialogs.push([](Dialog::DialogTemplate& d) { DialogTest::submit(d); });
  const std::wstring mark = TestSupport::widePath(dir / "Mark.SVG");
  ASSERT_TRUE(EditCommand::createSceneFromFile(mark, root));
  const auto made = edit->getCurrentScene();
  EXPECT_EQ(made->name, L"Mark");
  // The view box is 1 by 1, so the 256 by 256 of the scene is not the size of the picture.
  EXPECT_EQ(made->width, 256);
  EXPECT_EQ(made->height, 256);
  const auto& objects = made->getLayerEntry(0).objects;
  ASSERT_EQ(objects.size(), 1u);
  auto& figure = dynamic_cast<Effect::FigureLoad&>(*objects[0]->chain.at(0));
  EXPECT_EQ(figure.figure.choice, -1);
  EXPECT_EQ(figure.figure.path, mark);
}
