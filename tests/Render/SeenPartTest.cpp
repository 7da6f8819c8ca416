// The last filter of a chain works out only what of its result can be seen: the part the object's
// drawing (or a partial filter) brings into the frame; the frames stay the same as when it works out
// all of it.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "Effect/Control/PartEffect.h"
#include "Effect/Filter/BasicFilters.h"
#include "Effect/Filter/BlurFilters.h"
#include "Effect/Filter/ColorFilters.h"
#include "Effect/Filter/DecorationFilters.h"
#include "Effect/Filter/FilterInPlace.h"
#include "Effect/Filter/LightFilters.h"
#include "Effect/Input/TextInput.h"
#include "Effect/Output/OutputEffects.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "RenderTestSupport.h"

using RenderTest::Frame;
using RenderTest::Pixel;

namespace {

// "見える部分テスト": grows the image to twice its size, transparent, and keeps what the context
// says can be seen of that.
class SeenRecorder : public Effect::EffectClass<SeenRecorder> {
public:
  SeenRecorder() : EffectClass(L"見える部分テスト", Effect::EffectType::Filter, Effect::MediaType::Video) {}
  // The cleared result makes the rendered frame useless for comparison; the tests read the
  // recorded part instead. Doubling the size gives the result an edge well outside the frame, so
  // that a cut is visible in the numbers.
  Effect::VideoImage filterVideo(Effect::VideoImage image, Render::ObjectContext& context) override
  {
    const std::uint32_t w = 2 * image->width(), h = 2 * image->height();
    // Asked with the size of the result, not of the input: the part comes back in texels of the
    // doubled image.
    seen = context.seenPart(*this, w, h);
    auto out = std::make_shared<Media::ResourceBuffer>(w, h);
    const float clear[4] = {0, 0, 0, 0};
    out->clear(clear);
    return out;
  }
  // Left, top, right and bottom, the last two exclusive: all of an 80 x 48 result is 0, 0, 80, 48.
  // No value means that no bound is known and the filter has to work out everything, whereas four
  // zeros mean that nothing is seen.
  std::optional<std::array<std::int32_t, 4>> seen;
};

// "入力の大きさテスト": pixel by pixel, keeps the image and the size it was given.
class InputSizeRecorder : public Effect::EffectClass<InputSizeRecorder>, public Effect::FilterInPlace {
public:
  InputSizeRecorder() : EffectClass(L"入力の大きさテスト", Effect::EffectType::Filter, Effect::MediaType::Video) {}
  Effect::VideoImage filterVideo(Effect::VideoImage image, Render::ObjectContext&) override
  {
    size = {image->width(), image->height()};
    return image;
  }
  // Tells which part of the input is needed for a part of the result. Returning it unchanged says
  // that a result pixel depends on the input pixel at the same place alone, so this filter does
  // not stand in the way of cutting the picture down.
  std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext&, std::uint32_t, std::uint32_t,
                                                             const std::array<std::int32_t, 4>& part) override
  {
    return part;
  }
  // Width and height of the latest input; each render overwrites them, so a test has to read them
  // before it renders again.
  std::array<std::uint32_t, 2> size{};
};

// A 64 x 36 frame over a 40 x 24 picture of soft colours, with a transparent corner.
class SeenPart : public RenderTest::RenderFixture {
protected:
  // The recorders are registered before a test body runs, because place() and addFilter() create
  // effects by name from the registry.
  void SetUp() override
  {
    RenderFixture::SetUp();
    registry->registerEffect<SeenRecorder>();
    registry->registerEffect<InputSizeRecorder>();
    fresh();
  }
  // Both settings are static and outlive the fixture. Put back here, a threshold of 1 or
  // switched-off bounds cannot leak into the next test, even when an assertion left the test
  // early.
  void TearDown() override
  {
    Render::ObjectContext::setSeenBounds(true);
    Render::ObjectContext::setInputPartFrom(std::uint64_t(4096) * 4096);
    RenderFixture::TearDown();
  }
  // Starts a case from nothing: a new scene drops the objects, filters and placement of the case
  // before. The member picture is replaced too, so references taken from the old one must not be
  // used afterwards.
  void fresh(int width = 40, int height = 24)
  {
    // Has to come before solid(), which places the picture in the fixture's current scene.
    scene = std::make_shared<Edit::Scene>(1, 0);
    scene->width = 64;
    scene->height = 36;
    picture = solid(0, std::uint32_t(width), std::uint32_t(height), RenderTest::kRed);
    RenderTest::SolidInput& in = input(*picture);
    in.pixels.clear();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The top left 6 x 6 pixels are fully transparent, the rest opaque. Colours are multiplied
        // by the alpha, so that corner is zero in all four channels.
        const float a = x < 6 && y < 6 ? 0.0f : 1.0f;
        // Stored row by row. Pixel (20, 12) gets red 20/40 = 0.5, green 12/24 = 0.5 and blue (32 %
        // 7)/7 = 4/7. The remainders repeat the pattern on a picture larger than 40 x 24 and keep
        // the channels below 1.
        in.pixels.push_back({a * float(x % 40) / 40, a * float(y % 24) / 24, a * float((x + y) % 7) / 7, a});
      }
  }
  // Appends to the object's own chain, so the order of the calls is the order of the filters. A
  // name the registry does not know cannot be used here; the recorders are registered in SetUp().
  Effect::EffectBase& addFilter(Edit::Object& object, const wchar_t* name)
  {
    object.chain.push_back(registry->createEffect(name));
    return *object.chain.back();
  }
  void text(int layer, const wchar_t* shown)
  {
    dynamic_cast<Effect::TextInput&>(*place(L"テキスト", layer)->chain.at(0)).text.text = shown;
  }
  std::shared_ptr<Edit::Object> picture;
};

// The largest difference of a single channel over all pixels, so one wrong pixel is enough to fail
// and is not averaged away.
float largestDifference(const Frame& a, const Frame& b)
{
  // Frames of different sizes cannot be compared pixel by pixel; the huge value exceeds any
  // tolerance a test would use.
  if (a.width != b.width || a.height != b.height)
    return 1e30f;
  float d = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 4; ++c)
        d = std::max(d, std::fabs(a.at(x, y)[std::size_t(c)] - b.at(x, y)[std::size_t(c)]));
  return d;
}

// The same part, each side within a texel (the placement's float math).
::testing::AssertionResult sameSides(const std::optional<std::array<std::int32_t, 4>>& actual,
                                     const std::optional<std::array<std::int32_t, 4>>& expected)
{
  const auto text = [](const std::optional<std::array<std::int32_t, 4>>& r) {
    if (!r)
      return std::string("none");
    return std::to_string((*r)[0]) + ", " + std::to_string((*r)[1]) + ", " + std::to_string((*r)[2]) + ", " +
           std::to_string((*r)[3]);
  };
  // A missing part equals only a missing part. The loop is skipped when both are missing, so
  // neither optional is read without a value.
  bool same = actual.has_value() == expected.has_value();
  // With 4, 2, 76, 46 expected, 5, 2, 75, 46 still passes, while a left side of 6 fails.
  for (std::size_t i = 0; same && actual && i < 4; ++i)
    same = std::abs((*actual)[i] - (*expected)[i]) <= 1;
  if (same)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text(actual) << " instead of " << text(expected);
}

} // namespace

TEST_F(SeenPart, TheFlashAndTheRadialBlurShowTheSamePixelsAsWhenTheyWorkOutAllOfIt)
{
  struct Case {
    const char* what;
    std::function<void()> build;
  };
  // Places the flash as a filter object of its own on a layer above the picture, and returns the
  // effect so that a case can adjust it. The reference cast throws if the chain starts with
  // another effect.
  const auto flashObject = [this](int layer) -> Effect::FlashFilter& {
    return dynamic_cast<Effect::FlashFilter&>(*place(L"閃光", layer)->chain.at(0));
  };
  // The builders capture by reference and run later, in the loop: they see the picture that
  // fresh() has just made, not the one that existed when the list was built.
  const std::vector<Case> cases = {
      {"a filter object over the picture", [&] { flashObject(1); }},
      {"moved, turned and enlarged",
       [&] {
         flashObject(1);
         set(output(*picture).x, 12);
         set(output(*picture).y, -5);
         set(output(*picture).rotationZ, 30);
         set(output(*picture).scale, 150);
       }},
      {"turned about Y, in perspective",
       [&] {
         flashObject(1);
         set(output(*picture).rotationY, 60);
       }},
      {"made small: all of the light is seen",
       [&] {
         flashObject(1);
         set(output(*picture).scale, 20);
       }},
      {"the picture's own filter, its centre off the middle, light only",
       [&] {
         auto& flash = dynamic_cast<Effect::FlashFilter&>(addFilter(*picture, L"閃光"));
         set(flash.x, 8);
         set(flash.y, -6);
         // Shows the light without the picture, so the opaque picture cannot hide an error in the
         // part that was worked out.
         flash.composition.value = 2;
       }},
      {"under a partial filter over the whole frame",
       [&] {
         auto& part = dynamic_cast<Effect::PartEffect&>(*place(L"部分フィルタ", 1)->chain.at(0));
         // This setting makes the partial filter cover the whole frame, as in the case's name; the
         // flash on the layer above then works inside it.
         part.maskKind.figure = 0;
         set(flashObject(2).x, -10);
       }},
      {"under a partial filter over the whole frame, a soft border after it",
       [&] {
         auto& part = dynamic_cast<Effect::PartEffect&>(*place(L"部分フィルタ", 1)->chain.at(0));
         part.maskKind.figure = 0;
         set(flashObject(2).x, -10);
         auto& border = dynamic_cast<Effect::BorderFilter&>(*place(L"縁取り", 3)->chain.at(0));
         set(border.size, 8);
         set(border.softness, 100);
       }},
      {"a radial blur of range 60 as the filter object, moved",
       [&] {
         set(dynamic_cast<Effect::BlurFilter&>(*place(L"放射ブラー", 1)->chain.at(0)).range, 60);
         set(output(*picture).x, -15);
       }},
      {"over a copy of the frame, placed pixel by pixel",
       [&] {
         place(L"フレームバッファ", 1);
         flashObject(2);
       }},
      {"over a copy of the frame, placed halved",
       [&] {
         set(dynamic_cast<Effect::SimpleOutput&>(*place(L"フレームバッファ", 1)->chain.at(1)).scale, 50);
         // The flash now belongs to the copy on layer 1, not to the picture: the copy's scale of
         // 50 decides what is seen of it.
         flashObject(2);
       }},
      {"the next object draws its whole image small",
       [&] {
         // The object on layer 2 draws the flashed image once more at 20 percent. It can show what
         // lies outside the frame in the picture's own drawing, so the flash must not be cut to
         // that drawing.
         flashObject(1);
         set(output(*place(L"直前オブジェクト", 2)).scale, 20);
       }},
      {"a colour correction and a tint after it, moved",
       [&] {
         flashObject(1);
         set(dynamic_cast<Effect::ColorFilter&>(*place(L"色調補正", 2)->chain.at(0)).hue, 90);
         place(L"単色化", 3);
         set(output(*picture).x, 14);
       }},
      {"flipped both ways and its alpha inverted after it, moved",
       [&] {
         flashObject(1);
         auto& invert = dynamic_cast<Effect::BasicInvert&>(*place(L"反転", 2)->chain.at(0));
         // A flip moves the seen part to the opposite side, so together with the move to (14, 4) a
         // part that was not mirrored back would leave visible pixels missing.
         invert.flipHorizontal.value = invert.flipVertical.value = true;
         invert.invertAlpha.value = true;
         set(output(*picture).x, 14);
         set(output(*picture).y, 4);
       }},
      {"the picture's flash, then a blur of fixed size, its light mode on",
       [&] {
         addFilter(*picture, L"閃光");
         auto& blur = dynamic_cast<Effect::BokashiFilter&>(addFilter(*picture, L"ぼかし"));
         set(blur.range, 7);
         set(blur.aspect, 30);
         set(blur.light, 20);
         // The blur keeps the image size but still reads around each pixel, so the flash has to
         // supply more than the part seen after the blur.
         blur.keepSize.value = true;
         set(output(*picture).x, -12);
       }},
      {"a growing blur after it",
       [&] {
         flashObject(1);
         set(dynamic_cast<Effect::BokashiFilter&>(*place(L"ぼかし", 2)->chain.at(0)).range, 6);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.build();
    // The same scene is rendered twice with nothing but this switch changed: first the reference,
    // where the filters work out everything, then the bounded version.
    Render::ObjectContext::setSeenBounds(false);
    const Frame whole = render();
    Render::ObjectContext::setSeenBounds(true);
    const Frame seen = render();
    ASSERT_EQ(seen.width, 64);
    // A thousandth is below one step of an 8-bit channel (1/255, about 0.004), but leaves room for
    // float rounding when a part is sampled instead of the whole.
    EXPECT_LE(largestDifference(seen, whole), 1e-3f);
  }
}

// The flash works out only what a filter after it needs, each growing its image or reading around
// a pixel: the frames stay the same.
TEST_F(SeenPart, TheFlashBeforeAGrowingOrReachingFilterShowsTheSamePixels)
{
  struct Case {
    const char* what;
    const wchar_t* second;
    std::function<void(Effect::EffectBase&)> adjust;
  };
  // For the cases that keep the second filter's default settings.
  const auto none = [](Effect::EffectBase&) {};
  const std::vector<Case> cases = {
      {"a colour shift", L"色ずれ", none},
      {"a colour shift of 7.5 at 30 degrees", L"色ずれ",
       [](Effect::EffectBase& e) {
         auto& shift = dynamic_cast<Effect::ColorShiftFilter&>(e);
         set(shift.distance, 7.5);
         set(shift.angle, 30);
       }},
      // Soft enough that the light's fading alpha shows through it.
      {"a soft border", L"縁取り",
       [](Effect::EffectBase& e) {
         auto& border = dynamic_cast<Effect::BorderFilter&>(e);
         set(border.size, 8);
         set(border.softness, 100);
       }},
      {"a soft border of 50, from a reduced image", L"縁取り",
       [](Effect::EffectBase& e) {
         auto& border = dynamic_cast<Effect::BorderFilter&>(e);
         set(border.size, 50);
         set(border.softness, 100);
       }},
      {"a diffuse light", L"拡散光", none},
      {"a diffuse light at a fixed size", L"拡散光",
       [](Effect::EffectBase& e) { dynamic_cast<Effect::DiffusionFilter&>(e).keepSize.value = true; }},
      // Thresholds low enough for the picture's soft colours.
      {"a glow", L"グロー", [](Effect::EffectBase& e) { set(dynamic_cast<Effect::GlowFilter&>(e).threshold, 10); }},
      {"a plain glow at a fixed size, blurred by 3", L"グロー",
       [](Effect::EffectBase& e) {
         auto& glow = dynamic_cast<Effect::GlowFilter&>(e);
         set(glow.threshold, 10);
         // Shape 0 is the plain glow of the case's name; with the size kept as well, the filter
         // reaches around a pixel without growing the image.
         glow.shape.value = 0;
         glow.keepSize.value = true;
         set(glow.blurRange, 3);
       }},
      {"a bloom", L"発光", [](Effect::EffectBase& e) { set(dynamic_cast<Effect::BloomFilter&>(e).threshold, 10); }},
      {"a light", L"ライト", none},
      {"a growing blur, wider than tall", L"ぼかし",
       [](Effect::EffectBase& e) {
         auto& blur = dynamic_cast<Effect::BokashiFilter&>(e);
         set(blur.range, 9);
         set(blur.aspect, -30);
       }},
  };
  // Runs each filter pair both as separate filter objects on layers 1 and 2 and inside the
  // picture's own chain, since the flash must find the filter after it in either arrangement.
  for (const Case& c : cases)
    for (const bool own : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (own ? ", the picture's own filters" : ", filter objects"));
      fresh();
      if (own) {
        addFilter(*picture, L"閃光");
        // The flash is added first, so it is the second filter whose needs decide how much of the
        // flash is worked out.
        c.adjust(addFilter(*picture, c.second));
      } else {
        place(L"閃光", 1);
        c.adjust(*place(c.second, 2)->chain.at(0));
      }
      set(output(*picture).x, -13);
      set(output(*picture).y, 6);
      Render::ObjectContext::setSeenBounds(false);
      const Frame whole = render();
      Render::ObjectContext::setSeenBounds(true);
      const Frame seen = render();
      ASSERT_EQ(seen.width, 64);
      EXPECT_LE(largestDifference(seen, whole), 1e-3f);
    }
}

TEST_F(SeenPart, TheLastFilterLearnsWhatOfItsResultCanBeSeen)
{
  using Part = std::optional<std::array<std::int32_t, 4>>;
  struct Case {
    const char* what;
    std::function<void()> build;
    // In texels of the recorder's 80 x 48 result. Centred, the margin is 4 texels in all: left 0 +
    // 8 - 4 = 4, right 64 + 8 + 4 = 76, top 6 - 4 = 2, bottom 36 + 6 + 4 = 46. Moved 10 to the
    // right, the left side would be -6 and is clamped to 0, and the right side becomes 66.
    Part expected;
  };
  // The 40 x 24 picture grows to 80 x 48, centred on the 64 x 36 frame: texel = pixel + (8, 6),
  // the frame with 2 pixels and 2 texels to spare.
  const std::vector<Case> cases = {
      {"centred", [] {}, Part{{4, 2, 76, 46}}},
      {"moved 10 to the right", [&] { set(output(*picture).x, 10); }, Part{{0, 2, 66, 46}}},
      {"halved: the whole", [&] { set(output(*picture).scale, 50); }, Part{{0, 0, 80, 48}}},
      {"not drawn", [&] { set(output(*picture).alpha, 100); }, Part{{0, 0, 0, 0}}},
      {"a filter object after it", [&] { place(L"透明度", 2); }, Part{{4, 2, 76, 46}}},
      {"moved, a colour correction then a left-right flip after it",
       [&] {
         set(output(*picture).x, 10);
         place(L"色調補正", 2);
         // The flip sees 0 to 66 of its result, as in the case moved by 10 without it. Mirrored in
         // a width of 80 this becomes 80 - 66 = 14 to 80 - 0 = 80; the colour correction passes it
         // on unchanged.
         dynamic_cast<Effect::BasicInvert&>(*place(L"反転", 3)->chain.at(0)).flipHorizontal.value = true;
       },
       Part{{14, 2, 80, 46}}},
      {"moved, a blur of radius 3 at a fixed size after it",
       [&] {
         set(output(*picture).x, 10);
         auto& blur = dynamic_cast<Effect::BokashiFilter&>(*place(L"ぼかし", 2)->chain.at(0));
         set(blur.range, 3);
         // With the size kept there is no offset, just the reach of 3: 0, 2, 66, 46 grows to -3,
         // -1, 69, 49 and is clamped to the 80 x 48 image.
         blur.keepSize.value = true;
       },
       Part{{0, 0, 69, 48}}},
      // Moved 20 to the left, the rest growing the 80 x 48 result by 2 x 5 (texel = pixel +
      // (33, 11) in the 90 x 58 it grows to): each needs its part grown by its reach.
      {"moved, a growing blur after it",
       [&] {
         set(output(*picture).x, -20);
         // Left side: 33 - 4 = 29 in the grown image, 24 after taking off the 5 it grew by, and 19
         // after the reach of 5. The right side, 101 - 5 + 5, is clamped to 80.
         place(L"ぼかし", 2);
       },
       Part{{19, 0, 80, 48}}},
      {"moved, a border after it",
       [&] {
         set(output(*picture).x, -20);
         // The same 24 as for the blur, less a reach of 6: one texel more than the image grows by.
         place(L"縁取り", 2);
       },
       Part{{18, 0, 80, 48}}},
      {"moved, a colour shift after it",
       [&] {
         set(output(*picture).x, -20);
         // Here the reach is 7, which takes the left side from 24 to 17.
         place(L"色ずれ", 2);
       },
       Part{{17, 0, 80, 48}}},
      // 104 x 72, texel = pixel + (40, 18), reaching 13.
      {"moved, a diffuse light after it",
       [&] {
         set(output(*picture).x, -20);
         // The image grows by 12 on each side: 40 - 4 - 12 - 13 = 11. The glow below, growing by
         // 11, comes to the same left side: 39 - 4 - 11 - 13 = 11.
         place(L"拡散光", 2);
       },
       Part{{11, 0, 80, 48}}},
      // A spread of 10: 102 x 70, texel = pixel + (39, 17), reaching 13.
      {"moved, a glow after it",
       [&] {
         set(output(*picture).x, -20);
         set(dynamic_cast<Effect::GlowFilter&>(*place(L"グロー", 2)->chain.at(0)).spread, 10);
       },
       Part{{11, 0, 80, 48}}},
      {"a moving filter after it", [&] { place(L"座標", 2); }, std::nullopt},
      {"a disabled flip and a colour correction after it",
       [&] {
         place(L"色調補正", 2);
         auto& invert = *place(L"反転", 3)->chain.at(0);
         dynamic_cast<Effect::BasicInvert&>(invert).flipVertical.value = true;
         invert.disabled = 1;
       },
       Part{{4, 2, 76, 46}}},
      {"the next object takes its image", [&] { place(L"直前オブジェクト", 2); }, std::nullopt},
      {"a text next", [&] { text(2, L"a"); }, Part{{4, 2, 76, 46}}},
      {"a text with a script next", [&] { text(2, L"<?mes('a')?>"); }, std::nullopt},
      {"bounds off", [] { Render::ObjectContext::setSeenBounds(false); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // Placed on layer 1 before the case builds its own objects, so whatever a case puts on layers
    // 2 and 3 comes after the recorder and shapes the part it is told.
    auto& recorder = dynamic_cast<SeenRecorder&>(*place(L"見える部分テスト", 1)->chain.at(0));
    c.build();
    render();
    // The last case switches the bounds off; on again here, they hold for the partial filter check
    // after the loop.
    Render::ObjectContext::setSeenBounds(true);
    EXPECT_TRUE(sameSides(recorder.seen, c.expected));
  }
  // Under a partial filter over the whole frame the 128 x 72 copy of the frame goes back with
  // texel = pixel + (32, 18).
  fresh();
  auto& part = dynamic_cast<Effect::PartEffect&>(*place(L"部分フィルタ", 1)->chain.at(0));
  part.maskKind.figure = 0;
  auto& recorder = dynamic_cast<SeenRecorder&>(*place(L"見える部分テスト", 2)->chain.at(0));
  render();
  // The frame's own 64 x 36 pixels: 0 + 32 to 64 + 32 and 0 + 18 to 36 + 18. No margin is added
  // here, unlike the drawings above.
  EXPECT_TRUE(sameSides(recorder.seen, Part{{32, 18, 96, 54}}));
}

// A picture larger than the frame goes through its filters as the part that can be seen (any
// picture of a pixel or more here): the frames stay the same, the filters get a smaller image.
TEST_F(SeenPart, APictureLargerThanTheFrameIsFilteredAsItsSeenPartWithTheSamePixels)
{
  struct Case {
    const char* what;
    std::function<void()> build;
    // Whether the first filter should get less than the whole picture. Not so when all of it is
    // needed: at 30 percent the picture is about 48 x 29 and fits into the frame, and a border of
    // 60 needs 64 + 120 = 184 pixels across, more than the 161 there are.
    bool cut;
  };
  const auto correct = [this]() -> Effect::ColorFilter& {
    return dynamic_cast<Effect::ColorFilter&>(addFilter(*picture, L"色調補正"));
  };
  const std::vector<Case> cases = {
      {"a colour correction, moved",
       [&] {
         set(correct().hue, 90);
         set(output(*picture).x, 37);
         set(output(*picture).y, -21);
       },
       true},
      {"a colour correction and a growing blur, turned and enlarged",
       [&] {
         set(correct().brightness, 150);
         set(dynamic_cast<Effect::BokashiFilter&>(addFilter(*picture, L"ぼかし")).range, 6);
         set(output(*picture).rotationZ, 30);
         set(output(*picture).scale, 150);
         set(output(*picture).x, -9);
       },
       true},
      {"a border and a tint, moved half a pixel",
       [&] {
         set(dynamic_cast<Effect::BorderFilter&>(addFilter(*picture, L"縁取り")).size, 5);
         addFilter(*picture, L"単色化");
         set(output(*picture).x, 50.5);
         set(output(*picture).y, 31);
       },
       true},
      {"a blur of fixed size in light mode, its centre moved",
       [&] {
         auto& blur = dynamic_cast<Effect::BokashiFilter&>(addFilter(*picture, L"ぼかし"));
         set(blur.range, 7);
         set(blur.aspect, 30);
         set(blur.light, 20);
         blur.keepSize.value = true;
         set(output(*picture).centerX, 23);
         set(output(*picture).centerY, -11);
       },
       true},
      {"flipped both ways, moved",
       [&] {
         auto& invert = dynamic_cast<Effect::BasicInvert&>(addFilter(*picture, L"反転"));
         // This case expects the whole picture at the first filter, even though the frame shows
         // just a part of it.
         invert.flipHorizontal.value = invert.flipVertical.value = true;
         set(output(*picture).x, 37);
       },
       false},
      {"a wide border", [&] { set(dynamic_cast<Effect::BorderFilter&>(addFilter(*picture, L"縁取り")).size, 60); },
       false},
      {"turned about Y, in perspective", [&] { set(output(*picture).rotationY, 60); }, true},
      {"made small: all of it is seen", [&] { set(output(*picture).scale, 30); }, false},
      {"a filter object after it", [&] { place(L"色調補正", 1); }, true},
      {"the next object takes its image", [&] { place(L"直前オブジェクト", 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Larger than the 64 x 36 frame in both directions. The odd sides put the picture's centre in
    // the middle of a pixel, so a cut that shifts the image by half a pixel would show.
    fresh(161, 97);
    // Added before the case's filters, so it records what enters the chain and not what an earlier
    // filter has already grown.
    auto& recorder = dynamic_cast<InputSizeRecorder&>(addFilter(*picture, L"入力の大きさテスト"));
    c.build();
    // Lets a picture of any size be cut. The value that TearDown() puts back is 4096 x 4096
    // pixels, far above the 161 x 97 = 15617 here.
    Render::ObjectContext::setInputPartFrom(1);
    Render::ObjectContext::setSeenBounds(false);
    const Frame whole = render();
    // With the bounds off the picture goes in whole, in spite of the threshold of 1; this also
    // makes the first frame a true reference.
    EXPECT_EQ(recorder.size, (std::array<std::uint32_t, 2>{161, 97}));
    Render::ObjectContext::setSeenBounds(true);
    const Frame seen = render();
    ASSERT_EQ(seen.width, 64);
    EXPECT_LE(largestDifference(seen, whole), 1e-3f);
    // Less than half of the 15617 pixels, that is below 7808. The frame holds 64 x 36 = 2304,
    // which leaves room for margins and for what the filters reach.
    if (c.cut)
      EXPECT_LT(recorder.size[0] * recorder.size[1], 161u * 97u / 2);
    else
      EXPECT_EQ(recorder.size, (std::array<std::uint32_t, 2>{161, 97}));
  }
}
