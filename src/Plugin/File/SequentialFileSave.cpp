#include "Plugin/File/SequentialFileSave.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <future>

#include "Dialog/MessageBox.h"
#include "Media/Image/ImageService.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/File/PngFileSave.h"
#include "Plugin/OutputService.h"
#include "System/File.h"
#include "System/FileName.h"

namespace Plugin {

SequentialFileSave::SequentialFileSave()
{
  name = L"連番ファイル出力";
  fileFilter = makeFilter(L"Imaeg File (*.png;*.jpg)", L"*.png;*.jpg");
  flags = kVideo | kSetting;
}

SequentialFileSave::~SequentialFileSave() = default;

void SequentialFileSave::loadSetting(const std::string& sectionName)
{
  binding_.reset();
  section_.setName(sectionName.c_str());
  binding_ = std::make_unique<Setting::SectionBinding>(section_);
  transparent = std::clamp(transparent, 0, 1);
  quality = getQuality();
}

std::int32_t SequentialFileSave::getQuality() const { return std::clamp(quality, 1, 100); }

std::wstring SequentialFileSave::getSettingText()
{
  return translateText(Translate::TableType::Dialog, L"PNG透明色") +
         translateText(Translate::TableType::Dialog, isTransparent() ? L"あり" : L"なし") + L" / " +
         translateText(Translate::TableType::Dialog, L"JPEG品質") + L":" + std::to_wstring(getQuality());
}

void SequentialFileSave::showSetting()
{
  const Dialogs d = getDialogs();
  std::int32_t t = isTransparent() ? 1 : 0, q = getQuality();
  if (d.imageSequence && d.imageSequence(name, t, q)) {
    transparent = std::clamp(t, 0, 1);
    quality = std::clamp(q, 1, 100);
  }
}

std::shared_ptr<OutputFile> SequentialFileSave::createOutputFile()
{
  std::wstring path, refused;
  for (;;) {
    if (!showSaveDialog(path, false, false))
      return nullptr;
    auto job = std::make_shared<SequentialFileSaveFile>(path, true, OutputScene::current(),
                                                        OutputService::require().getReadAhead(), *this);
    if (job->prepare())
      return job;
    // The same name refused twice in a row ends the set-up as a cancel would: a dialog that
    // gives the name back unasked (an unattended export) would otherwise ask for ever.
    if (path == refused)
      return nullptr;
    refused = path;
  }
}

SequentialFileSaveFile::SequentialFileSaveFile(std::wstring outputPath, bool notifyFlag, const OutputScene& scene,
                                               OutputReadAhead& readAhead, const SequentialFileSave& writer)
    : OutputFile(std::move(outputPath), notifyFlag, scene, readAhead), writer_(writer)
{}

bool SequentialFileSaveFile::prepare()
{
  const std::wstring type = System::FileName::getExtension(path);
  if (type == L"png") {
    mode_ = kPng;
  } else if (type == L"jpg") {
    mode_ = kJpeg;
  } else {
    Dialog::showWarning(L"対応していないファイル拡張子です");
    return false;
  }
  // As many digits as the frame count has.
  digits_ = 1;
  for (std::int32_t n = frameCount; n >= 10; n /= 10)
    ++digits_;

  const std::wstring expanded = System::FileName::toExpandedPath(path);
  const std::size_t slash = expanded.rfind(L'/');
  const std::size_t dot = expanded.rfind(L'.');
  const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  const std::wstring base = expanded.substr(nameStart, dot - nameStart);
  prefix_ = slash == std::wstring::npos ? base : System::FileName::getDirectory(expanded) + L"/" + base;
  extension_ = expanded.substr(dot + 1);

  for (std::int32_t i = 0; i < frameCount && !isCancelled(); ++i) {
    std::error_code ec;
    if (std::filesystem::exists(System::File::nativePath(makeFileName(i)), ec))
      return Dialog::showConfirm(L"同名のファイルが存在しています\n上書きしますか？", false);
  }
  return true;
}

std::wstring SequentialFileSaveFile::makeFileName(std::int32_t index) const
{
  wchar_t number[32];
  std::swprintf(number, 32, L"%0*d.", digits_, int(index));
  return prefix_ + number + extension_;
}

bool SequentialFileSaveFile::save()
{
  // Rendering of the next frames overlaps the encoding of this one, and up to kEncoders files are
  // encoded at once; the first failure stops the export once the files in progress are done.
  setVideoReadAhead(4);
  const bool png = mode_ == kPng;
  const std::uint32_t format =
      png && writer_.isTransparent() ? Media::FORMAT_B8G8R8A8_UNORM : Media::FORMAT_B8G8R8X8_UNORM;
  const int quality = writer_.getQuality();
  // One encoder's buffers per file in progress: file i takes those of file i - kEncoders, which
  // has ended (its future taken) before file i starts. They outlive the futures.
  std::array<Media::PngEncoder::Workspace, kEncoders> workspaces;
  std::deque<std::future<void>> encoding;
  auto finishOldest = [&encoding] {
    std::future<void> oldest = std::move(encoding.front());
    encoding.pop_front();
    oldest.get();
  };
  try {
    for (std::int32_t i = 0; i < frameCount && !isCancelled(); ++i) {
      setProgress(std::uint32_t(i), std::uint32_t(frameCount));
      std::shared_ptr<Media::ImageBuffer> image = requireVideo(firstFrame + i, format, false);
      if (encoding.size() >= kEncoders)
        finishOldest();
      Media::PngEncoder::Workspace* workspace = &workspaces[std::size_t(i) % kEncoders];
      encoding.push_back(std::async(std::launch::async, [png, quality, image, workspace, file = makeFileName(i)] {
        if (png)
          savePngImage(*image, file, workspace);
        else
          Media::ImageService::saveToJpegFile(*image, file, quality);
      }));
    }
    while (!encoding.empty())
      finishOldest();
  } catch (const OutputCancelled&) {
    // The frame awaited was dropped by the cancel: the files before it stay.
    while (!encoding.empty())
      finishOldest();
  } catch (...) {
    // The files in progress end before the failure is reported (the futures wait when dropped).
    encoding.clear();
    throw;
  }
  return true;
}

} // namespace Plugin
