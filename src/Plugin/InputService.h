#pragma once
// The one place where media files are opened: the registry of readers (built-in readers and,
// later, input plug-ins), the extension tables that pick a reader by a file's extension and the
// readers' priorities, and a bounded cache of open files shared by every thread.
//
// Names may address a track of a multi-track file: ":" and the character '0' + track (1..50) in
// front of the file name; track 0 is the plain name.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "System/ServiceHolder.h"

namespace Plugin {

class InputFile;
class InputPlugin;

class InputService {
public:
  static constexpr std::int32_t kDefaultFileHandleMax = 20;
  using ExtensionTable = std::unordered_map<std::wstring, std::vector<InputPlugin*>>;

  InputService();
  ~InputService();
  InputService(const InputService&) = delete;
  InputService& operator=(const InputService&) = delete;

  static InputService& acquire();
  static void release();
  static InputService* Get();
  static InputService& require();

  // Registers a reader made by the factory, counting it for its default priority. A factory that
  // throws shows "failed to register input plugin. [%s]\n\n%s" and registers nothing.
  void registerPlugin(const std::string& className, const std::function<std::shared_ptr<InputPlugin>()>& make);
  template <class T>
  void registerPlugin()
  {
    registerPlugin(classNameOf(typeid(T).name()), [] { return std::make_shared<T>(); });
  }
  // Sorts the readers by priority and rebuilds the three tables and their filter texts.
  void updateExtTypeList();

  // Opens a file for video (kind 1) or audio (any other kind); throws on failure.
  std::shared_ptr<InputFile> openFile(const std::wstring& name, std::int32_t kind);
  // The file through the open-file cache, when it provides the stream; none on any failure.
  std::shared_ptr<InputFile> getInputFile(const std::wstring& name, std::int32_t kind);
  // The file for video, else for audio, else none. Only the tables that list the extension are
  // tried, so a sound file is not first refused (and logged) as a video.
  std::shared_ptr<InputFile> getMediaFile(const std::wstring& name);
  // Whether the video table (kind 1) or the audio table (any other kind) lists the extension, as
  // FileName::getExtension gives it. Opens nothing.
  bool listsExtension(const std::wstring& ext, std::int32_t kind) const
  {
    return !ext.empty() && (kind == 1 ? videoTable_ : audioTable_).count(ext) != 0;
  }
  // Why the last getInputFile of this thread gave none: the message of the failure as the log
  // has it, and the reader's own reason below it when it gave one. Empty after a success.
  static const std::wstring& lastFailure();
  // Refuses a file in a posted error box: "このファイルには対応していません", the file's name
  // and the reason (lastFailure() by default; pass an empty one when nothing was opened).
  static void postUnsupported(const std::wstring& fileName);
  static void postUnsupported(const std::wstring& fileName, const std::wstring& reason);
  // Empties the open-file cache and counts a new media generation.
  void closeAllFiles();
  // Sets "FileHandleMax" and closes the least recently used files beyond it.
  void setFileHandleMax(std::int32_t limit);

  static std::wstring MakeMultiTrackFileName(const std::wstring& fileName, std::int32_t track);

  // The media generation: changes whenever the open files are closed (and the caches dropped), so
  // effects that keep media information know to read it again. Never 0.
  static std::int32_t getMediaGeneration();

  const std::vector<std::shared_ptr<InputPlugin>>& getReaderList() const { return readers_; }
  const ExtensionTable& getVideoTable() const { return videoTable_; }
  const ExtensionTable& getAudioTable() const { return audioTable_; }
  const ExtensionTable& getImageTable() const { return imageTable_; }
  const std::wstring& getVideoFilter() const { return videoFilter_; }
  const std::wstring& getAudioFilter() const { return audioFilter_; }
  const std::wstring& getImageFilter() const { return imageFilter_; }
  std::int32_t getFileHandleMax() const { return fileHandleMax_; }
  std::size_t getOpenFileCount() const;

private:
  struct CacheEntry {
    std::int64_t weight;
    std::shared_ptr<InputFile> file;
    std::wstring key;
  };

  static System::ServiceHolder<InputService>& holder();
  static std::string classNameOf(const char* mangled);
  void registerPluginFiles();
  void trimFileCache(); // the cache mutex is held
  // openFile; with either set a file that has one of the two streams is taken too.
  std::shared_ptr<InputFile> openAny(const std::wstring& name, std::int32_t kind, bool either);
  // getInputFile, or with either set any file that has one of the two streams.
  std::shared_ptr<InputFile> fetchFile(const std::wstring& name, std::int32_t kind, bool either);

  System::Config::Section section_{"Input"};
  std::int32_t fileHandleMax_ = kDefaultFileHandleMax;
  System::Config::Int pFileHandleMax_{section_, "FileHandleMax", &fileHandleMax_, kDefaultFileHandleMax};
  Setting::SectionBinding binding_{section_};
  std::int32_t registered_ = 0;
  std::vector<std::shared_ptr<InputPlugin>> readers_;
  ExtensionTable videoTable_, audioTable_, imageTable_;
  std::wstring videoFilter_, audioFilter_, imageFilter_;

  mutable std::mutex cacheMutex_;
  std::list<CacheEntry> cache_;
  std::unordered_map<std::wstring, std::list<CacheEntry>::iterator> cacheIndex_;
  std::int32_t cacheLimit_ = kDefaultFileHandleMax;
  std::int64_t cacheWeight_ = 0;

  static std::atomic<std::int32_t> generation_;
};

} // namespace Plugin
