// Every filter of the blur, light, decoration and standard families with each number item at its
// minimum and at its maximum, on tiny and odd-sized images: no throw, finite output, alpha in
// 0..1, no side past 16384.
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemNumber.h"
#include <QString>
#include <map>

#include "FilterTestSupport.h"

using FilterTest::download;
using FilterTest::Image;
using FilterTest::Pixel;
using FilterTest::upload;
using RenderTest::RenderFixture;

namespace {

// Transparent, opaque white, half-transparent grey and opaque black in turn.
Image mixedImage(int w, int h)
{
  const Pixel kinds[4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.25f, 0.25f, 0.25f, 0.5f}, {0, 0, 0, 1}};
  Image image(w, h);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = kinds[i % 4];
  return image;
}

} // namespace

TEST_F(RenderFixture, FiltersAtTheEndsOfTheirRangesGiveFiniteImages)
{
#ifdef __SANITIZE_THREAD__
  // One thread walking a table of values: nothing for ThreadSanitizer to see, and its nesting of
  // the driver's locks passes the sanitizer's own limit of 64 held locks.
  GTEST_SKIP() << "a single-threaded value table";
#endif
  const wchar_t* const names[] = {L"ぼかし", L"境界ぼかし", L"放射ブラー", L"方向ブラー", L"グロー",      L"発光",
                                  L"閃光",   L"拡散光",     L"ライト",     L"縁取り",     L"凸エッジ",    L"拡大率",
                                  L"透明度", L"回転",       L"領域拡張",   L"反転",       L"レンズブラー"};
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {17, 15}};
  // Two items whose passes cost the square of their value (a minute and more at the maximum on
  // the software rasterizer) are taken up to a value past their last switch of path: the border
  // is drawn from a reduced image from 41 on, the lens blur from 40 on.
  const std::map<std::pair<std::wstring, std::wstring>, double> largestTried = {
      {{L"縁取り", L"サイズ"}, 60}, {{L"ライト", L"拡散"}, 100}, {{L"レンズブラー", L"範囲"}, 45}};
  for (const wchar_t* name : names) {
    auto effect = registry->createEffect(name);
    ASSERT_TRUE(effect) << "not registered";
    std::vector<Effect::EffectItemNumber*> numbers;
    std::vector<Effect::EffectItemCheck*> checks;
    for (Effect::EffectItem* item : effect->items) {
      if (auto* n = dynamic_cast<Effect::EffectItemNumber*>(item))
        numbers.push_back(n);
      else if (auto* c = dynamic_cast<Effect::EffectItemCheck*>(item))
        checks.push_back(c);
    }
    for (bool checked : {false, true}) {
      if (checked && checks.empty())
        break;
      for (auto* c : checks)
        c->value = checked;
      for (auto* item : numbers)
        for (bool atMax : {false, true}) {
          const double scale = item->scale > 0 ? item->scale : 1;
          const double defaultValue = item->defaultValue / scale;
          double value = (atMax ? item->maximum : item->minimum) / scale;
          if (const auto cap = largestTried.find({name, item->name}); atMax && cap != largestTried.end())
            value = cap->second;
          set(*item, value);
          for (auto [w, h] : sizes) {
            SCOPED_TRACE(testing::Message()
                         << std::string(QString::fromStdWString(name).toStdString()) << " "
                         << QString::fromStdWString(item->name).toStdString() << " " << (atMax ? "max" : "min")
                         << (checked ? " checks on" : "") << " " << w << "x" << h);
            Render::ObjectContext context = FilterTest::contextAtStart(scene.get());
            Effect::VideoImage out;
            ASSERT_NO_THROW(out = effect->filterVideo(upload(mixedImage(w, h)), context));
            ASSERT_TRUE(out);
            ASSERT_LE(out->width(), 16384u);
            ASSERT_LE(out->height(), 16384u);
            const Image image = download(*out);
            bool finite = true, alphaInRange = true;
            for (const Pixel& p : image.pixels) {
              for (float v : p)
                finite = finite && std::isfinite(v);
              alphaInRange = alphaInRange && p[3] >= -1e-3f && p[3] <= 1.001f;
            }
            EXPECT_TRUE(finite);
            EXPECT_TRUE(alphaInRange);
          }
          set(*item, defaultValue);
        }
    }
  }
}
