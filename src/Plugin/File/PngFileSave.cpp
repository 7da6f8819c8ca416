/*
 * Exports the frame at the scene's cursor as one PNG file. The save dialog supplies the path, and
 * the job it leads to keeps a reference to the writer, so the alpha choice is read when save()
 * runs and the writer must outlive the job. The pixel format requested for the frame carries that
 * choice on to savePngImage, which the numbered export also calls from its encoding threads.
 */
#include "Plugin/File/PngFileSave.h"

#include <algorithm>

#include "Media/Image/ImageService.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/OutputService.h"

namespace Plugin {

PngFileSave::PngFileSave()
{
  name = L"PNGファイル出力";
  fileFilter = makeFilter(L"PNG File (*.png)", L"*.png");
  flags = kVideo | kSetting | kStill;
}

PngFileSave::~PngFileSave() = default;

void PngFileSave::loadSetting(const std::string& sectionName)
{
  // The old binding ends before the section it was made on is renamed, and the new one is made
  // once the name is set.
  binding_.reset();
  section_.setName(sectionName.c_str());
  binding_ = std::make_unique<Setting::SectionBinding>(section_);
  transparent = std::clamp(transparent, 0, 1);
}

std::wstring PngFileSave::getSettingText()
{
  return translateText(Translate::TableType::Menu,
                       isTransparent() ? L"PNGファイル(透過付き)" : L"PNGファイル(透過無し)");
}

void PngFileSave::showSetting()
{
  const Dialogs d = getDialogs();
  if (!d.chooseFromMenu)
    return;
  const int chosen = d.chooseFromMenu({L"PNGファイル(透過付き)", L"PNGファイル(透過無し)"}, isTransparent() ? 0 : 1);
  // Entry 0 is the choice with alpha, so index 0 stores 1 and index 1 stores 0; a negative index
  // leaves the setting as it was.
  if (chosen >= 0)
    transparent = chosen == 0 ? 1 : 0;
}

std::shared_ptr<OutputFile> PngFileSave::createOutputFile()
{
  std::wstring path;
  if (!showSaveDialog(path, true, true))
    return nullptr;
  return std::make_shared<PngFileSaveFile>(path, OutputScene::current(), OutputService::require().getReadAhead(),
                                           *this);
}

void savePngImage(const Media::ImageBuffer& image, const std::wstring& path, Media::PngEncoder::Workspace* workspace)
{
  // A frame asked with alpha keeps it in the file, opaque or not.
  const bool alpha = image.format() == Media::FORMAT_B8G8R8A8_UNORM;
  // Pixels with alpha arrive premultiplied, which their plain format number does not say, so the
  // saver gets its own constant for them.
  const std::uint32_t format = alpha ? Media::ImageService::kPremultipliedBgra : image.format();
  Media::ImageService::savePngFile(path, image.data(), image.width(), image.height(), image.pitch(), format, workspace,
                                   alpha);
}

PngFileSaveFile::PngFileSaveFile(std::wstring outputPath, const OutputScene& scene, OutputReadAhead& readAhead,
                                 const PngFileSave& writer)
    : OutputFile(std::move(outputPath), false, scene, readAhead), writer_(writer)
{}

bool PngFileSaveFile::save()
{
  const std::uint32_t format = writer_.isTransparent() ? Media::FORMAT_B8G8R8A8_UNORM : Media::FORMAT_B8G8R8X8_UNORM;
  savePngImage(*requireVideo(getScene().cursorFrame, format, false), path);
  return true;
}

} // namespace Plugin
