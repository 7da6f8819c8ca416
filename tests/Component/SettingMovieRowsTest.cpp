// The media inputs' rows in the object setting window: the play position as frame numbers while
// the window shows positions so, the YUV settings offered on the file row of a YUV movie, and the
// scene and sound rows with the play range a chosen scene or file brings.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <set>

#include "Component/Setting/EffectItemFileControls.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectEvent.h"
#include "Media/Image/YUVformat.h"
#include "MediaTestSupport.h"
#include "SettingTestSupport.h"
#include "TestSupport.h"

using namespace SettingTest;

namespace {

struct MovieFixture : Fixture {
  MovieFixture()
  {
    const auto made = MediaTest::ffmpegFiles("-f lavfi -i color=c=0x3366CC:size=64x48:rate=30",
                                             {{"rows-mjpeg.avi", "-frames:v 60 -c:v mjpeg -q:v 2"},
                                              {"rows-raw.avi", "-frames:v 60 -c:v rawvideo -pix_fmt bgr24"}});
    yuvFile = MediaTest::wide(made[0]);
    rgbFile = MediaTest::wide(made[1]);
  }
  std::shared_ptr<Edit::Object> movie(const std::wstring& path, int layer)
  {
    auto o = add(L"動画ファイル", layer, 0, 59);
    input(*o).file.path = path;
    input(*o).clearMediaGeneration();
    return o;
  }
  static Effect::MovieLoad& input(Edit::Object& o) { return dynamic_cast<Effect::MovieLoad&>(*o.chain.at(0)); }

  MediaTest::Services media;
  std::wstring yuvFile, rgbFile;
};

// Stands in for the user at the YUV menu: picks the entry of the text in the submenu of that
// caption, and notes which entries were checked and which submenus greyed.
struct SubmenuChoice {
  SubmenuChoice(std::wstring submenu, std::wstring pick) : submenu(std::move(submenu)), pick(std::move(pick))
  {
    Window::PopupMenu::chooser = [this](QMenu& menu) {
      int id = 0;
      for (QAction* sub : menu.actions()) {
        if (!sub->menu())
          continue;
        const std::wstring caption = sub->text().toStdWString();
        if (!sub->isEnabled())
          greyed.push_back(caption);
        for (QAction* a : sub->menu()->actions()) {
          if (a->isChecked())
            checked.push_back(caption + L"/" + a->text().toStdWString());
          if (caption == this->submenu && a->text().toStdWString() == this->pick)
            id = a->data().toInt();
        }
      }
      return id;
    };
  }
  ~SubmenuChoice() { Window::PopupMenu::chooser = nullptr; }
  std::wstring submenu, pick;
  std::vector<std::wstring> checked, greyed;
};

void clickIcon(Fixture& f, Control::TextIconButtonControl& label)
{
  const Window::Rect& r = label.iconControl->area;
  f.s.now += 1000;
  WindowTest::press(f.win(), r.x + r.width / 2, r.y + r.height / 2);
  WindowTest::release(f.win(), r.x + r.width / 2, r.y + r.height / 2);
}

} // namespace

TEST(SettingMovieRows, PlayPositionShowsAndTakesFrameNumbersWhileTheWindowAsksForThem)
{
  MovieFixture f;
  auto o = f.movie(f.yuvFile, 0);
  auto& position = MovieFixture::input(*o).playPosition;
  position.setValue(1.0, 0);
  f.focus(o);
  auto* row = f.row<Component::EffectItemNumberControl>(L"再生位置");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->startSlider->valueText, L"1.000"); // seconds while the setting is off

  f.window->settings.DisplayPositionByFrame = 1;
  f.focus(nullptr);
  f.focus(o);
  row = f.row<Component::EffectItemNumberControl>(L"再生位置");
  EXPECT_EQ(row->startSlider->valueText, L"31"); // 1 s at 30 fps: frame 31, counted from 1
  typeInto(f, *row->startSlider->button, "1");
  EXPECT_DOUBLE_EQ(position.valueAt(0), 0.0);
  typeInto(f, *row->startSlider->button, "46");
  EXPECT_DOUBLE_EQ(position.valueAt(0), 1.5);
  EXPECT_EQ(row->startSlider->valueText, L"46");
}

TEST(SettingMovieRows, ATypedSpeedAndTheLengthItRefitsAreOneUndoStep)
{
  MovieFixture f;
  f.scene().videoRate = 30;
  f.scene().videoScale = 1;
  auto o = f.movie(f.rgbFile, 0); // two seconds on 60 frames
  auto& speed = MovieFixture::input(*o).speed;
  f.focus(o);
  auto* row = f.row<Component::EffectItemNumberControl>(L"再生速度");
  ASSERT_NE(row, nullptr);
  const size_t before = f.undoSteps();
  // the value follows the typing: 2, 20 (a 10 second object), then 200
  typeInto(f, *row->startSlider->button, "200");
  EXPECT_DOUBLE_EQ(speed.valueAt(0), 200.0);
  EXPECT_EQ(o->endFrame, 29);
  EXPECT_EQ(f.undoSteps(), before + 1);
  Undo::UndoService& undo = *Undo::UndoService::Get();
  undo.undo();
  EXPECT_DOUBLE_EQ(speed.valueAt(0), 100.0);
  EXPECT_EQ(o->startFrame, 0);
  EXPECT_EQ(o->endFrame, 59);
  EXPECT_FALSE(undo.canUndo());
  undo.redo();
  EXPECT_DOUBLE_EQ(speed.valueAt(0), 200.0);
  EXPECT_EQ(o->endFrame, 29);
}

TEST(SettingMovieRows, YUVMovieFileRowOffersTheColourSpaceAndRange)
{
  MovieFixture f;
  auto yuv = f.movie(f.yuvFile, 0), rgb = f.movie(f.rgbFile, 1);
  EXPECT_TRUE(Effect::MovieLoad::drawsVideo(*yuv));
  EXPECT_FALSE(Effect::MovieLoad::drawsVideo(*f.add(L"音声ファイル", 2)));

  f.focus(rgb);
  EXPECT_EQ(f.row<Component::EffectItemFileControl>(L"ファイル")->label->iconBitmap, nullptr);
  f.focus(yuv);
  auto* file = f.row<Component::EffectItemFileControl>(L"ファイル");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(file->label->iconBitmap, nullptr);
  EXPECT_EQ(file->label->iconToolTip, L"YUVの設定");

  // the conversion tables as the shipped system.conf names them
  const std::vector<Media::YUVformat::Setting> tables = {
      {"BT.601,0,1,0,1.402,1,-0.344136,-0.714136,1,1.772,0", L""},
      {"BT.709,720,1,0,1.5748,1,-0.187324,-0.468124,1,1.8556,0", L""}};
  Media::YUVformat::InitializeColorTable(tables, tables);
  struct Clear {
    ~Clear() { Media::YUVformat::clear(); }
  } clear;
  Effect::EffectItemYUV& item = MovieFixture::input(*yuv).yuv;
  const size_t before = f.undoSteps();
  {
    SubmenuChoice choice(L"YUV色空間", L"BT.709");
    clickIcon(f, *file->label);
    EXPECT_EQ(choice.checked, (std::vector<std::wstring>{L"YUV色空間/自動", L"YUVレンジ/Limited"}));
    EXPECT_TRUE(choice.greyed.empty());
  }
  EXPECT_EQ(item.conversion, 2);
  {
    SubmenuChoice choice(L"YUVレンジ", L"Full");
    clickIcon(f, *file->label);
    EXPECT_EQ(choice.checked, (std::vector<std::wstring>{L"YUV色空間/BT.709", L"YUVレンジ/Limited"}));
  }
  EXPECT_EQ(item.range, 1);
  EXPECT_EQ(f.undoSteps(), before + 2); // one step per choice
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(item.range, 0);
  EXPECT_EQ(item.conversion, 2);
  Undo::UndoService::Get()->undo();
  EXPECT_EQ(item.conversion, 0);

  // the range of a YC48 picture is fixed; an effect no longer in the focused object is not written
  {
    SubmenuChoice choice(L"YUVレンジ", L"Full");
    Component::EffectItemFileControl::showYUVMenu(rgb->chain.at(0), MovieFixture::input(*rgb).yuv, true);
    EXPECT_EQ(choice.greyed, std::vector<std::wstring>{L"YUVレンジ"});
  }
  EXPECT_EQ(MovieFixture::input(*rgb).yuv.range, 0);
}

TEST(SettingMovieRows, SceneAndSoundRowsShowTheChoiceAndThePlayRangeItBrings)
{
  MovieFixture f;
  // the rows of the focused object as the window paints them
  auto painted = [&](const Control::TextControl& field) {
    f.window->procPaint();
    const QImage shot =
        f.s.service->backBuffer().copy(field.visible.x, field.visible.y, field.visible.width, field.visible.height);
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        colours.insert(shot.pixel(x, y));
    return colours.size() > 1; // more than the background: a text is drawn
  };
  auto playRange = [&] {
    auto* row = f.row<Component::EffectItemNumberControl>(L"再生位置");
    return row && row->twoSliders() ? row->startSlider->valueText + L".." + row->endSlider->valueText : L"none";
  };

  // a scene of two seconds at 30 fps
  auto shown = std::make_shared<Edit::Scene>(1, 1);
  shown->name = L"挿入";
  shown->createLayerObject(L"図形", 0, 0, 59);
  shown->updateLayers();
  f.edit->getProject().scenes[1] = shown;
  auto sceneObject = f.add(L"シーン", 0, 0, 9);
  f.focus(sceneObject);
  auto* scene = f.row<Component::EffectItemSceneControl>(L"シーン");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->value->text, L"未選択");
  EXPECT_TRUE(painted(*scene->value));
  {
    PopupChoice chooser(L"挿入");
    f.s.now += 1000;
    const Window::Rect& r = scene->label->visible;
    WindowTest::press(f.win(), r.x + r.width / 2, r.y + r.height / 2);
    WindowTest::release(f.win(), r.x + r.width / 2, r.y + r.height / 2);
    ASSERT_EQ(chooser.shown, 1);
  }
  EXPECT_EQ(sceneObject->endFrame, 59); // the object now lasts as long as the scene
  scene = f.row<Component::EffectItemSceneControl>(L"シーン");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->value->text, L"挿入");
  EXPECT_TRUE(painted(*scene->value));
  EXPECT_EQ(playRange(), L"0.000..2.000");
  {
    // the end trimmed to one second, as the timeline does: the media stays in place
    Edit::UpdateSection section(*f.edit);
    sceneObject->endFrame = 29;
    Effect::EffectEvent event;
    event.code = Effect::kEndFrameMoved;
    event.section = &section;
    event.object = sceneObject.get();
    event.effect = sceneObject->chain[0];
    event.argument.integer = 59;
    EXPECT_TRUE(event.effect->itemEvent(event));
  }
  EXPECT_EQ(playRange(), L"0.000..1.000");
  // a scene without a name shows its default name
  shown->name.clear();
  scene->updateValue();
  EXPECT_EQ(scene->value->text, Edit::Scene::makeDefaultName(1));

  // a sound file of one and a half seconds
  const std::wstring tone =
      MediaTest::wide(MediaTest::ffmpegFiles("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1.5",
                                             {{"rows-tone.wav", "-c:a pcm_s16le"}})
                          .front());
  auto sound = f.add(L"音声ファイル", 1, 0, 9);
  f.focus(sound);
  QCoreApplication::processEvents(); // the rows of the scene object go now
  auto* file = f.row<Component::EffectItemFileControl>(L"ファイル");
  ASSERT_NE(file, nullptr);
  file->updateFile(tone);
  EXPECT_EQ(sound->endFrame, 44);
  EXPECT_EQ(playRange(), L"0.000..1.500");
}
