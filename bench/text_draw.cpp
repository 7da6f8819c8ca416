// Text: one outlined line of 40 characters (IPAGothic 40, 縁取り文字, the text changing every
// frame) laid out, drawn and uploaded as the text input does each frame; and the measuring pass of
// a 1,000-character text, what a keystroke in a long text costs before drawing; and the measuring
// pass of texts full of tags left open (8,000 of them, and one of 1 MB) beside a plain text of the
// same length: an open tag costs no more than the characters it is drawn as. A text whose image
// passes the limit is measured only up to it: of 1 MB and 16 MB of plain text only the first 16384
// pixels of the line are laid out (what is left of the time is the copy of the text).
// bench/text_draw.sh runs it beside ffmpeg's drawtext on the same font.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <string>

#include "BenchGpu.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Text/TextDraw.h"
#include "Resource/SharedResourceSet.h"

namespace {

void setUp()
{
  static bool made = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    static int argc = 1;
    static char name[] = "bench_text_draw";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    Bench::gpu();
    return true;
  }();
  (void)made;
}

Media::TextDraw::Params line(std::wstring text)
{
  Media::TextDraw::Params p;
  p.text = std::move(text);
  p.fontName = L"IPAGothic";
  p.size = 40;
  p.outlineFactor = 0.15f; // 縁取り文字: 6 px stroked, 3 px outside
  p.elapsed = 1e9;
  return p;
}

void BM_OutlinedLine1080p(benchmark::State& state)
{
  setUp();
  int frame = 0;
  for (auto _ : state) {
    // "frame 123 " and Latin and Japanese text to 40 characters
    std::wstring text = L"frame " + std::to_wstring(frame++) + L" テキストの描画 Outlined title line";
    text.resize(40, L'x');
    Media::TextDraw draw(line(std::move(text)));
    draw.drawLines(nullptr);
    auto image = draw.drawToBuffer();
    benchmark::DoNotOptimize(image.get());
  }
}
BENCHMARK(BM_OutlinedLine1080p)->Unit(benchmark::kMillisecond);

void BM_Relayout1000Characters(benchmark::State& state)
{
  setUp();
  std::wstring text;
  for (int i = 0; i < 1000; ++i)
    text += (i % 50 == 49) ? L'\n' : wchar_t(L'あ' + i % 80);
  for (auto _ : state) {
    text[500] = text[500] == L'a' ? L'b' : L'a'; // a keystroke
    Media::TextDraw draw(line(text));
    draw.drawLines(nullptr);
    benchmark::DoNotOptimize(draw.maxWidth);
  }
}
BENCHMARK(BM_Relayout1000Characters)->Unit(benchmark::kMillisecond);

// The measuring pass over a text of that kind, its length in characters as the counter.
enum Kind { Plain16000, OpenTags8000, Plain1MB, OpenTag1MB, OpenTags1MB, Plain16MB };

std::wstring textOf(Kind kind)
{
  const size_t mb = size_t(1) << 20;
  switch (kind) {
  case Plain16000:
    return std::wstring(16000, L'x');
  case OpenTags8000: {
    std::wstring text;
    for (int i = 0; i < 8000; ++i)
      text += L"<#";
    return text;
  }
  case Plain1MB:
    return std::wstring(mb, L'x');
  case Plain16MB:
    return std::wstring(16 * mb, L'x');
  case OpenTag1MB:
    return L"<@" + std::wstring(mb - 2, L'x');
  case OpenTags1MB: {
    std::wstring text;
    while (text.size() < mb)
      text += L"<#x<s,x<@";
    text.resize(mb);
    return text;
  }
  }
  return {};
}

void BM_MeasureText(benchmark::State& state, Kind kind)
{
  setUp();
  const std::wstring text = textOf(kind);
  for (auto _ : state) {
    Media::TextDraw draw(line(text));
    draw.drawLines(nullptr);
    benchmark::DoNotOptimize(draw.maxWidth);
  }
  state.counters["characters"] = double(text.size());
}
BENCHMARK_CAPTURE(BM_MeasureText, plain16000, Plain16000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeasureText, openTags8000, OpenTags8000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeasureText, plain1MB, Plain1MB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeasureText, openTag1MB, OpenTag1MB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeasureText, openTags1MB, OpenTags1MB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeasureText, plain16MB, Plain16MB)->Unit(benchmark::kMillisecond);

} // namespace
