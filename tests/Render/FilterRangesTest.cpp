// Every filter of the colour, key and clipping families with each number item at its minimum and
// maximum, on 1 x 1, 2 x 2 and 17 x 15 images of transparent, black, white, half-transparent and
// key-coloured pixels: the read-back floats are finite, alpha stays in 0..1, nothing throws.
#include <cmath>

#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemSelect.h"
#include "FilterPixelSupport.h"

using FilterTest::FilterFixture;
using FilterTest::Pixel;

// A probe instance of each filter only tells which items are numbers. Every run then builds a
// fresh instance, so a single number item sits at an end of its range while the other number items
// keep the values they were created with.
TEST_F(FilterFixture, EveryNumberItemAtItsEndsGivesFiniteOutput)
{
  // Premultiplied colours: {0, 0.5, 0, 0.5} is pure green at half alpha.
  const Pixel palette[] = {{0, 0, 0, 0},       {0, 0, 0, 1}, {1, 1, 1, 1},
                           {0, 0.5f, 0, 0.5f}, {0, 1, 0, 1}, {0.25f, 0.25f, 0.25f, 0.5f}};
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {2, 2}, {17, 15}};
  const wchar_t* names[] = {L"色調補正",
                            L"単色化",
                            L"特定色域変換",
                            L"拡張色設定",
                            L"クリッピング",
                            L"クロマキー",
                            L"ルミナンスキー",
                            L"カラーキー",
                            L"色ずれ",
                            L"斜めクリッピング",
                            L"扇クリッピング",
                            L"マスク",
                            L"モザイク",
                            L"ノイズ",
                            L"ノイズ除去",
                            L"ドロップシャドウ",
                            L"リサイズ",
                            L"画像ループ",
                            L"オブジェクト分割",
                            L"フェード",
                            L"ディスプレイスメントマップ",
                            L"極座標変換",
                            L"波紋",
                            L"ラスター",
                            L"振動"};
  // Besides counting, this rotates the select values and the starting pixel. A number item takes 2
  // ends x 2 key colours x 3 sizes = 12 runs, so its minimum and maximum runs meet the same select
  // values and pixels.
  int runs = 0;
  for (const wchar_t* name : names) {
    const auto probe = registry->createEffect(name);
    ASSERT_TRUE(probe);
    for (std::size_t item = 0; item < probe->items.size(); ++item) {
      if (probe->items[item]->kind != Effect::EffectItemKind::Number)
        continue;
      for (const bool atMaximum : {false, true})
        for (const std::uint8_t grey : {0, 128}) // a green key colour, and a grey one
          for (const auto& [w, h] : sizes) {
            auto effect = registry->createEffect(name);
            object->chain.push_back(effect);
            for (Effect::EffectItem* i : effect->items)
              if (auto* color = dynamic_cast<Effect::EffectItemColor*>(i)) {
                color->red = grey;
                color->green = grey ? grey : 255;
                color->blue = grey;
                // Marks the colour as chosen; the chroma and colour keys hand back their input
                // untouched while none is.
                color->none = 0;
              } else if (auto* select = dynamic_cast<Effect::EffectItemSelect*>(i)) {
                select->value = runs % 6;
              }
            auto& number = dynamic_cast<Effect::EffectItemNumber&>(*effect->items[item]);
            set(number, double(atMaximum ? number.maximum : number.minimum) / number.scale);
            std::vector<Pixel> pixels;
            // Run 1, a 2 x 2 image, takes palette entries 1 to 4; a 17 x 15 image holds all six.
            for (std::uint32_t p = 0; p < w * h; ++p)
              pixels.push_back(palette[(p + runs) % std::size(palette)]);
            auto c = context();
            c.flags[Render::ObjectContext::ExtendedColor] = 1;
            const auto where = ::testing::Message()
                               << testing::PrintToString(std::wstring(name)) << " item " << item
                               << (atMaximum ? " max" : " min") << " grey " << int(grey) << " " << w << "x" << h;
            Effect::VideoImage out;
            EXPECT_NO_THROW(out = effect->filterVideo(image(w, h, pixels), c)) << where;
            // Popped even after a throw, which the macro catches, so the next run starts from the
            // same chain.
            object->chain.pop_back();
            ++runs;
            // No image is an accepted result; a throw also ends here, already recorded as a
            // failure.
            if (!out)
              continue;
            EXPECT_LE(out->width(), Media::ResourceBuffer::maxSide) << where;
            EXPECT_LE(out->height(), Media::ResourceBuffer::maxSide) << where;
            for (const Pixel& p : GpuTest::readPixels(*out)) {
              // NaN or infinity ends the whole test at the first bad pixel, whereas the size
              // checks let it go on.
              ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]))
                  << where;
              ASSERT_TRUE(p[3] >= -1e-3f && p[3] <= 1 + 1e-3f) << where << " alpha " << p[3];
            }
          }
    }
  }
  // Guards against loops that found almost nothing to test: at 12 runs each, at least 17 number
  // items are needed (204 runs).
  EXPECT_GT(runs, 200);
}
