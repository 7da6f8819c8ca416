/*
 * Offers uncompressed AVI as an export format and keeps its two choices as texts. The texts come
 * from a settings section or the dialog and stay texts until the AviFileSaveFile made by
 * createOutputFile turns them into format codes, through videoFormatOf and audioTagOf, when its
 * save runs.
 */
#include "Plugin/File/AviFileSave.h"

#include "Media/Image/PixelFormat.h"
#include "Plugin/File/AviFileSaveFile.h"
#include "Plugin/OutputService.h"

namespace Plugin {

AviFileSave::AviFileSave()
{
  name = L"AVIファイル出力";
  fileFilter = makeFilter(L"AVI File (*.avi)", L"*.avi");
  flags = kVideo | kAudio | kSetting;
}

AviFileSave::~AviFileSave() = default;

std::uint32_t AviFileSave::videoFormatOf(const std::wstring& type)
{
  if (type == L"RGBA32bit")
    return Media::FORMAT_B8G8R8A8_UNORM;
  if (type == L"YUY2")
    return Media::FORMAT_YUY2;
  if (type == L"RGBA64bit(PA64)")
    return Media::FORMAT_R16G16B16A16_UNORM;
  if (type == L"RGBA64bit(HF64)")
    return Media::FORMAT_R16G16B16A16_FLOAT;
  return Media::FORMAT_B8G8R8X8_UNORM;
}

std::int32_t AviFileSave::audioTagOf(const std::wstring& type)
{
  return type == L"PCM(float)32bit" ? Media::kWaveFormatIeeeFloat : Media::kWaveFormatPcm;
}

void AviFileSave::loadSetting(const std::string& sectionName)
{
  // The old binding goes before its section gets another name; the new one is made on the renamed
  // section.
  binding_.reset();
  section_.setName(sectionName.c_str());
  binding_ = std::make_unique<Setting::SectionBinding>(section_);
}

std::wstring AviFileSave::getSettingText() { return L"Video: " + VideoType + L" / Audio: " + AudioType; }

void AviFileSave::showSetting()
{
  const Dialogs d = getDialogs();
  // The dialog works on copies, so the settings stay as they were unless it gives true.
  std::wstring video = VideoType, audio = AudioType;
  if (d.aviFormats && d.aviFormats(name, video, audio)) {
    VideoType = video;
    AudioType = audio;
  }
}

std::shared_ptr<OutputFile> AviFileSave::createOutputFile()
{
  std::wstring path;
  if (!showSaveDialog(path, true, true))
    return nullptr;
  // The file object keeps a reference to this writer, which must therefore outlive it.
  return std::make_shared<AviFileSaveFile>(path, true, OutputScene::current(), OutputService::require().getReadAhead(),
                                           *this);
}

} // namespace Plugin
