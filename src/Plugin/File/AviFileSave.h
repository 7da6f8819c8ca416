#pragma once
// The built-in writer "AVIファイル出力": uncompressed AVI of raw frames (24- or 32-bit RGB, YUY2,
// 64-bit RGBA) and stereo PCM (16-bit integer or 32-bit float), continued in OpenDML pieces when
// the file grows past about 2 GB. The settings "VideoType" and "AudioType" choose the formats.
#include <cstdint>
#include <string>

#include "Plugin/OutputPlugin.h"

namespace Plugin {

class AviFileSave : public OutputPlugin {
public:
  AviFileSave();
  ~AviFileSave() override;

  std::shared_ptr<OutputFile> createOutputFile() override;
  // The drop lists "Video" and "Audio" of the offered types.
  void showSetting() override;
  std::wstring getSettingText() override;
  void loadSetting(const std::string& sectionName) override;

  // The pixel format asked of the export for a video type (88 for unknown texts) and the audio
  // format tag of an audio type (1 for unknown texts).
  static std::uint32_t videoFormatOf(const std::wstring& type);
  static std::int32_t audioTagOf(const std::wstring& type);

  std::wstring VideoType = L"RGB24bit";
  std::wstring AudioType = L"PCM16bit";

private:
  System::Config::Section section_;
  System::Config::String pVideoType_{section_, "VideoType", &VideoType, L"RGB24bit"};
  System::Config::String pAudioType_{section_, "AudioType", &AudioType, L"PCM16bit"};
  std::unique_ptr<Setting::SectionBinding> binding_;
};

} // namespace Plugin
