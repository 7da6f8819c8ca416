/*
 * Exports a single picture, the frame at the scene's cursorFrame, as a JPEG. JpgFileSave holds the
 * quality, which comes from a settings section or the dialog; createOutputFile makes a
 * JpgFileSaveFile, whose save requests the frame and asks the writer for the quality only then.
 */
#include "Plugin/File/JpgFileSave.h"

#include <algorithm>

#include "Media/Image/ImageService.h"
#include "Media/Image/PixelFormat.h"
#include "Plugin/OutputService.h"

namespace Plugin {

JpgFileSave::JpgFileSave()
{
  name = L"JPEGファイル出力";
  fileFilter = makeFilter(L"JPEG File (*.jpg;*.jpeg)", L"*.jpg;*.jpeg");
  flags = kVideo | kSetting | kStill;
}

JpgFileSave::~JpgFileSave() = default;

void JpgFileSave::loadSetting(const std::string& sectionName)
{
  // The binding is dropped before its section changes name and made anew afterwards.
  binding_.reset();
  section_.setName(sectionName.c_str());
  binding_ = std::make_unique<Setting::SectionBinding>(section_);
  // Brings a stored value into range at once: 250 becomes 100 and 0 becomes 1.
  quality = getQuality();
}

std::int32_t JpgFileSave::getQuality() const { return std::clamp(quality, 1, 100); }

std::wstring JpgFileSave::getSettingText()
{
  return translateText(Translate::TableType::Dialog, L"JPEG品質") + L":" + std::to_wstring(getQuality());
}

void JpgFileSave::showSetting()
{
  const Dialogs d = getDialogs();
  // A copy, so quality changes only when the dialog gives true.
  std::int32_t value = getQuality();
  if (d.integer && d.integer(name, L"JPEG品質", value, 1, 100))
    quality = std::clamp(value, 1, 100);
}

std::shared_ptr<OutputFile> JpgFileSave::createOutputFile()
{
  std::wstring path;
  if (!showSaveDialog(path, true, true))
    return nullptr;
  return std::make_shared<JpgFileSaveFile>(path, OutputScene::current(), OutputService::require().getReadAhead(),
                                           *this);
}

JpgFileSaveFile::JpgFileSaveFile(std::wstring outputPath, const OutputScene& scene, OutputReadAhead& readAhead,
                                 const JpgFileSave& writer)
    : OutputFile(std::move(outputPath), false, scene, readAhead), writer_(writer)
{}

bool JpgFileSaveFile::save()
{
  Media::ImageService::saveToJpegFile(*requireVideo(getScene().cursorFrame, Media::FORMAT_B8G8R8X8_UNORM, false), path,
                                      writer_.getQuality());
  return true;
}

} // namespace Plugin
