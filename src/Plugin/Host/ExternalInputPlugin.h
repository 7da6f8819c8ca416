#pragma once
// An input plug-in (".tvi2" in "%Plugin%", or a table handed over without a library) as a media
// reader. Everything the plug-in hands back is checked before it sizes anything: names, filters,
// formats and counts out of range refuse the plug-in or the file.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Plugin/Host/PluginLibrary.h"
#include "Plugin/Host/PluginTables.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"

namespace Plugin {

class ExternalInputPlugin : public InputPlugin {
public:
  static constexpr std::int32_t kMaxSide = 16384;
  static constexpr std::size_t kMaxTextLength = 4096;
  static constexpr std::size_t kMaxFilterPairs = 64;

  // Loads the library and reads its table; throws on any failure.
  explicit ExternalInputPlugin(const std::wstring& path);
  // A table without a library.
  explicit ExternalInputPlugin(const INPUT_PLUGIN_TABLE* table);
  ~ExternalInputPlugin() override;

  void initializeExternalInputPlugin(const INPUT_PLUGIN_TABLE* table);

  std::shared_ptr<InputFile> open(const std::wstring& fileName, std::int32_t track) override;
  void showSetting(void* ownerWindow) override;

  class ExternalInputFile : public InputFile {
  public:
    explicit ExternalInputFile(ExternalInputPlugin& owner) : plugin_(owner), table_(owner.table_) {}
    ~ExternalInputFile() override;
    bool open(const std::wstring& fileName, std::int32_t track);
    std::shared_ptr<Media::ImageBuffer> readVideo(std::int32_t frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(std::int32_t block) override;
    std::int32_t timeToFrame(double seconds) override;

  private:
    bool readInfo(const INPUT_INFO& info);
    ExternalInputPlugin& plugin_;
    const INPUT_PLUGIN_TABLE& table_;
    INPUT_HANDLE handle_ = nullptr;
  };

  const INPUT_PLUGIN_TABLE& table() const { return table_; }
  bool faulted() const { return guard_.faulted(); }

private:
  friend class ExternalInputFile;
  // The reader's lock around a call, unless the plug-in takes concurrent calls.
  std::unique_lock<std::mutex> lockCall();

  PluginLibrary library_;
  INPUT_PLUGIN_TABLE table_{};
  std::mutex mutex_;
  PluginGuard guard_;
};

} // namespace Plugin
