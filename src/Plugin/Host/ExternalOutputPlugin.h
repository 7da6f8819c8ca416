#pragma once
// An output plug-in (".tvo2" in "%Plugin%", or a table handed over without a library) as a writer
// of the output service, and its export job: the plug-in's func_output pulls frames and sound
// through the callbacks of an OUTPUT_INFO on the export worker.
#include <cstdint>
#include <memory>
#include <string>

#include "Plugin/Host/PluginLibrary.h"
#include "Plugin/Host/PluginTables.h"
#include "Plugin/OutputFile.h"
#include "Plugin/OutputPlugin.h"

namespace Plugin {

class ExternalOutputPlugin : public OutputPlugin {
public:
  explicit ExternalOutputPlugin(const std::wstring& path);
  explicit ExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table);
  ~ExternalOutputPlugin() override;

  void initializeExternalOutputPlugin(const OUTPUT_PLUGIN_TABLE* table);

  std::shared_ptr<OutputFile> createOutputFile() override;
  void showSetting() override;
  std::wstring getSettingText() override;

  const OUTPUT_PLUGIN_TABLE& table() const { return table_; }
  PluginGuard& guard() { return guard_; }

private:
  PluginLibrary library_;
  OUTPUT_PLUGIN_TABLE table_{};
  PluginGuard guard_;
};

class ExternalOutputFile : public OutputFile {
public:
  ExternalOutputFile(std::wstring path, bool notify, const OutputScene& scene, OutputReadAhead& readAhead,
                     ExternalOutputPlugin& plugin);
  ~ExternalOutputFile() override;

  // Runs func_output; a frame that could not be rendered fails the export after it (a refused
  // format is the plug-in's matter: it gets zeros).
  bool save() override;

  // The callbacks of OUTPUT_INFO, for the current job.
  static void* getVideo(int frame, std::uint32_t format);
  static void* getAudio(int start, int length, int* read, std::uint32_t format);
  static bool checkCancel();
  static void setProgress(int done, int total);
  static void setReadAhead(int video, int audio);

  // The first scene frame whose sound holds the sample (absolute, at the scene's audio rate).
  static std::int64_t sampleToFrame(std::int64_t sample, const OutputScene& scene);

private:
  void* video(int frame, std::uint32_t format);
  void* audio(int start, int length, int* read, std::uint32_t format);

  ExternalOutputPlugin& plugin_;
  bool missedFrame_ = false;
};

} // namespace Plugin
