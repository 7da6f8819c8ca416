#pragma once
// The render tests' world: the settings and the registry with test effects (a solid-colour input,
// a recording input, and recording controls under the names the render code knows), a video worker
// and a 1920x1080 scene, with the finished frame read back as floats.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Anchor/AnchorList.h"
#include "Dialog/AnswerSeam.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/Control/GroupControlLink.h"
#include "Effect/EffectClass.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemInteger.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Output/OutputEffects.h"
#include "Render/ObjectContext.h"
#include "Render/RenderVideoWorker.h"

namespace RenderTest {

using Pixel = std::array<float, 4>;
// The colours the tests draw with.
inline const Pixel kBlack{0, 0, 0, 0};
inline const Pixel kRed{1, 0, 0, 1};
inline const Pixel kGreen{0, 1, 0, 1};
inline const Pixel kBlue{0, 0, 1, 1};

// What the recording effects saw, in the order their jobs (or walk steps) ran.
class Journal {
public:
  void add(std::string line);
  std::vector<std::string> take();

private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};
Journal& journal();

// "単色テスト": an image of the given size in one straight colour, premultiplied on the GPU.
class SolidInput : public Effect::EffectClass<SolidInput> {
public:
  SolidInput();
  Effect::VideoImage inputVideo(Render::ObjectContext& context) override;
  std::uint32_t width = 100, height = 100;
  Pixel color{1, 1, 1, 1};
  // When set: these premultiplied pixels (row-major, width x height) instead of the colour.
  std::vector<Pixel> pixels;
  // Written into the journal as "<tag> L<layer> <frame|mask> f<frame>", with " h<held frame>",
  // " cam" and " g<group layer>" when they apply, when the tag is not empty.
  std::string tag;
  // Runs first in every input job (a test's hold on the object thread).
  std::function<void()> during;
};

// "グループ制御" for the walk: its layer range is an item; it records its control job and the
// group it saw.
class TestGroupControl : public Effect::EffectClass<TestGroupControl>, public Effect::GroupControlLink {
public:
  TestGroupControl();
  int getLayerRange() override { return layers.value; }
  void controlVideo(Render::ObjectContext& context) override;
  // A dot at the frame's centre, in preview renders.
  void collectAnchors(Render::ObjectContext& context, int width, int height) override;
  Effect::EffectItemLayerRange layers{&items, L"対象レイヤー数", 0, 0, 1000};
};

// "カメラ制御": the default camera (eye 1024 in front of the screen, looking along +z), made in
// its pre-input step on the walking thread; it records its opening and closing jobs.
class TestCameraControl : public Effect::EffectClass<TestCameraControl> {
public:
  TestCameraControl();
  int getLayerRange() override { return layers.value; }
  void preInputVideo(Render::ObjectContext& context) override;
  void controlVideo(Render::ObjectContext& context) override;
  Effect::EffectItemLayerRange layers{&items, L"対象レイヤー数", 0, 0, 1000};
};

// "時間制御(オブジェクト)": moves the governed layers `shift` frames later (picture and sound).
class TestTimeControl : public Effect::EffectClass<TestTimeControl> {
public:
  TestTimeControl();
  int getLayerRange() override { return layers.value; }
  void preInputVideo(Render::ObjectContext& context) override;
  void preInputAudio(Render::AudioObjectContext& context) override;
  Effect::EffectItemLayerRange layers{&items, L"対象レイヤー数", 1, 0, 1000};
  int shift = 5;
};

// A frame read back from the GPU; pixels are converted to floats when they are asked for.
struct Frame {
  int width = 0, height = 0;
  std::shared_ptr<const Media::ImageBuffer> image;
  Pixel at(int x, int y) const;
};
// A CPU image of the composition format (16-bit float or 8-bit).
Frame decode(std::shared_ptr<const Media::ImageBuffer> image);

::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, float tolerance = 0.01f);

class RenderFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // A solid object on the layer over frames start..end, drawn by "標準描画".
  std::shared_ptr<Edit::Object> solid(int layer, std::uint32_t width, std::uint32_t height, Pixel color, int start = 0,
                                      int end = 99);
  // An object of the named effect over frames start..end.
  std::shared_ptr<Edit::Object> place(const wchar_t* name, int layer, int start = 0, int end = 99);
  static SolidInput& input(const Edit::Object& object);
  static Effect::VideoOutput& output(const Edit::Object& object);
  // Sets every point of a number item.
  static void set(Effect::EffectItemNumber& item, double value);

  // Renders the scene at the frame through renderSceneImage and waits for the image.
  Frame render(int frame = 0);
  // The same as a preview frame: the walk collects the frame's handles into the list.
  Frame renderPreview(int frame, Anchor::AnchorList& anchors);
  // Into the given frame buffer, which keeps what earlier frames left in it (as playback's do).
  Frame renderInto(const std::shared_ptr<Media::RenderBuffer>& buffer, int frame = 0,
                   Anchor::AnchorList* anchors = nullptr);

  Dialog::AnswerSeam boxes;
  Effect::EffectService* registry = nullptr;
  std::unique_ptr<Render::RenderVideoWorker> worker;
  std::shared_ptr<Edit::Scene> scene;
};

} // namespace RenderTest
