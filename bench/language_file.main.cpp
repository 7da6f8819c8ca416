// A language file with one huge label: the time and the peak memory (VmHWM) of loading it into
// the tables, and with "shown" of laying the translated label out once as a panel title is.
// Run with a private XDG_CONFIG_HOME; the file goes into its %Language% folder.
//
//   bench_language_file [MEGABYTES=50] [shown]
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchMedia.h"
#include "System/File.h"
#include "System/FileName.h"
#include "Translate/TranslateService.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 50;
  const bool shown = argc > 2 && std::strcmp(argv[2], "shown") == 0;
  namespace fs = std::filesystem;
  const fs::path folder(System::File::nativePath(System::FileName::toExpandedPath(L"%Language%")));
  fs::create_directories(folder);
  {
    std::ofstream out(folder / "Huge.tvl2", std::ios::binary);
    out << "[Menu]\n\xE3\x83\xAD\xE3\x82\xB0="; // ログ=
    const std::string block(1 << 20, 'x');
    for (long i = 0; i < megabytes; ++i)
      out << block;
    out << "\n";
  }
  std::printf("label: %ld MB, peak before loading: %ld kB\n", megabytes, Bench::statusKb("VmHWM"));
  Translate::TranslateService translate;
  translate.Language = L"Huge";
  auto start = std::chrono::steady_clock::now();
  translate.loadLanguage();
  const std::wstring label = Translate::TranslateService::translateMenu(L"\u30ED\u30B0");
  std::printf("loaded in %.3f s, label %zu characters, peak %ld kB\n", secondsSince(start), label.size(),
              Bench::statusKb("VmHWM"));
  if (shown) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    start = std::chrono::steady_clock::now();
    const int width = QFontMetrics(QFont()).horizontalAdvance(QString::fromStdWString(label));
    std::printf("laid out in %.3f s, %d pixels wide, peak %ld kB\n", secondsSince(start), width,
                Bench::statusKb("VmHWM"));
  }
  fs::remove(folder / "Huge.tvl2");
  return 0;
}
