/*
 * Finds a reader for a media file and keeps opened files for reuse. The constructor registers the
 * built-in readers, then the plug-ins, and builds one table per media type from extension to
 * readers in priority order. A request goes through fetchFile, which looks in a most-recently-used
 * cache and otherwise lets openAny ask the readers in turn. openAny reports failure by throwing;
 * fetchFile turns that into null and a text for lastFailure, kept per thread. The cache, its index
 * and its weight change together under cacheMutex_.
 */
#include "Plugin/InputService.h"

#include <algorithm>
#include <cxxabi.h>

#include "Dialog/MessageBox.h"
#include "Dialog/MessageBoxRefusal.h"
#include "Plugin/File/AviFileReader.h"
#include "Plugin/File/ImageFileReader.h"
#include "Plugin/File/WaveFileReader.h"
#include "Plugin/File/WindowsImageReader.h"
#include "Plugin/Host/ExternalInputPlugin.h"
#include "Plugin/Host/ModuleService.h"
#include "Plugin/Host/PluginFiles.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

std::atomic<std::int32_t> InputService::generation_{1};

namespace {
thread_local std::wstring failureText;

// The message of a failure of the service, without its note (the requested name) and place.
std::wstring messageOf(const std::exception& e)
{
  const std::string text = e.what();
  // Without a line break find gives npos, and the whole text is kept.
  return System::utf8ToWide(text.substr(0, text.find('\n')));
}
} // namespace

System::ServiceHolder<InputService>& InputService::holder()
{
  // Built on first use, so the holder is ready whatever the order in which other statics are set
  // up.
  static System::ServiceHolder<InputService> h;
  return h;
}

InputService& InputService::acquire() { return holder().acquire(); }
void InputService::release() { holder().release(); }
InputService* InputService::Get() { return holder().get(); }
InputService& InputService::require()
{
  if (InputService* s = Get()) {
    return *s;
  }
  throw System::makeException("Plugin::InputService::require", "Plugin::InputService not created.");
}

std::string InputService::classNameOf(const char* mangled)
{
  int status = 0;
  // The demangled name is allocated with malloc and must be freed here; on failure it is null, the
  // mangled name is used and free does nothing.
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = "class ";
  name += status == 0 && plain ? plain : mangled;
  std::free(plain);
  return name;
}

InputService::InputService()
{
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    cacheLimit_ = fileHandleMax_;
  }
  // The order counts: each registered reader takes the next index as its default priority, so
  // these are asked before the plug-ins unless the settings say otherwise. The tables come last
  // because they are built from the complete list.
  registerPlugin<ImageFileReader>();
  registerPlugin<WindowsImageReader>();
  registerPlugin<AviFileReader>();
  registerPlugin<WaveFileReader>();
  registerPluginFiles();
  updateExtTypeList();
}

InputService::~InputService()
{
  // Open files go before the readers that made them.
  std::lock_guard<std::mutex> lock(cacheMutex_);
  cacheIndex_.clear();
  cache_.clear();
  cacheWeight_ = 0;
}

void InputService::registerPlugin(const std::string& className,
                                  const std::function<std::shared_ptr<InputPlugin>()>& make)
{
  std::shared_ptr<InputPlugin> reader;
  try {
    reader = make();
  } catch (const std::exception& e) {
    // A reader that cannot be built is reported and left out, without using up an index, so the
    // others still register.
    Dialog::showError("failed to register input plugin. [%s]\n\n%s", className.c_str(), e.what());
    return;
  }
  System::Log::infoWide("Plugin::InputService::registerPlugin", L"register input plugin [%ls]", reader->name.c_str());
  readers_.push_back(reader);
  reader->loadSetting(registered_++);
}

void InputService::registerPluginFiles()
{
  // The installation's own plug-ins first, then the trusted ones of "%Plugin%".
  for (const PluginFile& file : findPluginFiles(L"tvi2")) {
    // Capturing file by reference works because registerPlugin calls the function before it
    // returns and does not keep it.
    registerPlugin("class Plugin::ExternalInputPlugin",
                   [&] { return std::make_shared<ExternalInputPlugin>(file.path); });
  }
}

void InputService::updateExtTypeList()
{
  constexpr const char* place = "Plugin::InputService::updateExtTypeList";
  videoTable_.clear();
  audioTable_.clear();
  imageTable_.clear();
  // Readers of equal priority keep their present order. The tables are filled in this order, which
  // is therefore the order in which openAny asks the readers.
  std::stable_sort(readers_.begin(), readers_.end(),
                   [](const auto& a, const auto& b) { return a->priority < b->priority; });
  std::vector<std::wstring> videoOrder, audioOrder, imageOrder;
  auto add = [](ExtensionTable& table, std::vector<std::wstring>& order, const std::wstring& e, InputPlugin* r) {
    // The vector records an extension only when it is new to the table, so the dialog filter names
    // it once however many readers list it.
    auto [it, added] = table.try_emplace(e);
    if (added) {
      order.push_back(e);
    }
    it->second.push_back(r);
  };
  for (const auto& reader : readers_) {
    for (const std::wstring& e : reader->getExtensionList()) {
      if (reader->flags & InputPlugin::kVideo) {
        add(videoTable_, videoOrder, e, reader.get());
        System::Log::infoWide(place, L"[Video] %ls -> [%ls]", e.c_str(), reader->name.c_str());
      }
      if (reader->flags & InputPlugin::kAudio) {
        add(audioTable_, audioOrder, e, reader.get());
        System::Log::infoWide(place, L"[Audio] %ls -> [%ls]", e.c_str(), reader->name.c_str());
      }
      if (reader->flags & InputPlugin::kImage) {
        add(imageTable_, imageOrder, e, reader.get());
        System::Log::infoWide(place, L"[Image] %ls -> [%ls]", e.c_str(), reader->name.c_str());
      }
    }
  }
  // One pair per table: "label (*.a;*.b)", NUL, "*.a;*.b", NUL; extensions in first-seen order.
  auto makeFilter = [](const wchar_t* label, const std::vector<std::wstring>& order) {
    std::wstring patterns;
    for (const std::wstring& e : order) {
      patterns += patterns.empty() ? L"*." : L";*.";
      patterns += e;
    }
    // For avi and mp4 the text is "VideoFile (*.avi;*.mp4)", NUL, "*.avi;*.mp4", NUL.
    std::wstring text = label;
    text += L" (" + patterns + L")";
    text += L'\0';
    text += patterns;
    text += L'\0';
    return text;
  };
  videoFilter_ = makeFilter(L"VideoFile", videoOrder);
  audioFilter_ = makeFilter(L"AudioFile", audioOrder);
  imageFilter_ = makeFilter(L"ImageFile", imageOrder);
}

std::shared_ptr<InputFile> InputService::openFile(const std::wstring& name, std::int32_t kind)
{
  return openAny(name, kind, false);
}

std::shared_ptr<InputFile> InputService::openAny(const std::wstring& name, std::int32_t kind, bool either)
{
  constexpr const char* place = "Plugin::InputService::openFile";
  std::wstring fileName = name;
  std::int32_t track = 0;
  if (!name.empty() && name[0] == L':') {
    // The track is one character counted from "0": ":5" is track 5, ":A" is 65 - 48 = 17 and ":b"
    // is the last, 50. A lone ":" gives -1 and is refused.
    track = name.size() > 1 ? std::int32_t(name[1]) - L'0' : -1;
    if (track < 0 || track > 50) {
      throw System::makeException(place, "invalid track index.", name);
    }
    fileName = name.substr(2);
  }
  System::Log::infoWide(place, L"open media file [%ls]:%d", fileName.c_str(), track);
  const ExtensionTable& table = kind == 1 ? videoTable_ : audioTable_;
  const auto entry = table.find(System::FileName::getExtension(fileName));
  if (entry == table.end()) {
    throw System::makeException(place, "not supported file.", name);
  }
  // A FIFO, a device or a folder is refused before any reader sees it: a plug-in that opens it
  // by name could wait for ever.
  System::File::checkNotSpecial(System::FileName::toExpandedPath(fileName));
  std::shared_ptr<InputFile> file;
  InputPlugin::clearOpenFailure();
  // The first reader that returns a file wins. A null passes the file to the next reader, while an
  // exception ends the search.
  for (InputPlugin* reader : entry->second) {
    file = reader->open(fileName, track);
    if (file) {
      // A plain pointer to the reader, which is why the destructor empties the cache while the
      // readers still exist.
      file->plugin = reader;
      break;
    }
  }
  if (!file) {
    throw System::makeException(place, "can not open file.", name);
  }
  if (either && (file->hasVideo() || file->hasAudio())) {
    return file;
  }
  // Checked after the search, so a file lacking the wanted stream is refused without asking the
  // remaining readers.
  if (kind == 1 && !file->hasVideo()) {
    throw System::makeException(place, "file is no video.", name);
  }
  if (kind != 1 && !file->hasAudio()) {
    throw System::makeException(place, "file is no audio.", name);
  }
  return file;
}

std::shared_ptr<InputFile> InputService::getInputFile(const std::wstring& name, std::int32_t kind)
{
  return fetchFile(name, kind, false);
}

std::shared_ptr<InputFile> InputService::fetchFile(const std::wstring& name, std::int32_t kind, bool either)
{
  failureText.clear();
  if (name.empty()) {
    return nullptr;
  }
  // openAny clears this too, but can throw before it gets there, for instance on an unknown
  // extension; the handler below would then add the reason of an earlier file.
  InputPlugin::clearOpenFailure();
  try {
    std::shared_ptr<InputFile> file;
    {
      // Held during the open as well, so two threads asking for the same name do not both open it;
      // other requests wait meanwhile.
      std::lock_guard<std::mutex> lock(cacheMutex_);
      const auto found = cacheIndex_.find(name);
      if (found != cacheIndex_.end()) {
        // splice moves the entry to the front without invalidating its iterator, so the index
        // stays right.
        cache_.splice(cache_.begin(), cache_, found->second);
        file = found->second->file;
      } else {
        file = openAny(name, kind, either);
        // Stills (one frame, no sound) are opened again on every request.
        if (file->videoFrameCount > 1 || file->hasAudio()) {
          // The key includes the track prefix, so each track of a file has its own entry. The
          // index is set before trimming, which erases by key; even if this entry is dropped at
          // once, file keeps it open for the caller.
          cache_.push_front({1, file, name});
          cacheIndex_[name] = cache_.begin();
          cacheWeight_ += 1;
          trimFileCache();
        }
      }
    }
    // Needed for cached files: the key does not hold the kind, so a file opened for its sound may
    // now be asked for as video.
    if ((kind == 1 && file->hasVideo()) || (kind == 2 && file->hasAudio()) ||
        (either && (file->hasVideo() || file->hasAudio()))) {
      return file;
    }
    failureText = kind == 1 ? L"file is no video." : L"file is no audio.";
    return nullptr;
  } catch (const std::exception& e) {
    // Logged by the exception builder; the reader's reason, when it gave one, follows.
    failureText = messageOf(e);
    const std::wstring& reader = InputPlugin::openFailure();
    if (!reader.empty()) {
      failureText += L"\n" + reader;
    }
    return nullptr;
  } catch (...) {
    System::Log::error("Plugin::InputService::getInputFile", "unknown exception.");
    failureText = L"unknown exception.";
    return nullptr;
  }
}

const std::wstring& InputService::lastFailure() { return failureText; }

void InputService::postUnsupported(const std::wstring& fileName) { postUnsupported(fileName, failureText); }

void InputService::postUnsupported(const std::wstring& fileName, const std::wstring& reason)
{
  // The text is passed as an argument and not as the format, so percent signs in a file name are
  // shown as they are.
  Dialog::postError(L"%ls", Dialog::refusalText(L"このファイルには対応していません", fileName, reason).c_str());
}

std::shared_ptr<InputFile> InputService::getMediaFile(const std::wstring& name)
{
  const std::wstring ext = System::FileName::getExtension(name);
  const bool video = listsExtension(ext, 1), audio = listsExtension(ext, 2);
  // An extension of neither table is refused through the video table, which says so.
  if (video || !audio) {
    // An extension in both tables is tried as video first and then through the audio readers; one
    // listed only for audio skips this step. Either stream is accepted both times.
    if (auto file = fetchFile(name, 1, true); file || !audio) {
      return file;
    }
  }
  return fetchFile(name, 2, true);
}

void InputService::trimFileCache()
{
  while (cacheWeight_ > cacheLimit_ && !cache_.empty()) {
    cacheWeight_ -= cache_.back().weight;
    // Erased before pop_back, which destroys the key. The least recently used entry goes first,
    // and a file a caller still holds stays open.
    cacheIndex_.erase(cache_.back().key);
    cache_.pop_back();
  }
}

void InputService::closeAllFiles()
{
  {
    std::lock_guard<std::mutex> lock(cacheMutex_);
    cacheIndex_.clear();
    cache_.clear();
    cacheWeight_ = 0;
  }
  // fetch_add returns the old value, so from -1 the counter reaches 0 and is moved on to 1. It is
  // raised after the cache is emptied, so whoever sees the new number gets no file cached before
  // the call.
  if (generation_.fetch_add(1) + 1 == 0) {
    generation_.fetch_add(1); // 0 stands for "never read"
  }
}

void InputService::setFileHandleMax(std::int32_t limit)
{
  fileHandleMax_ = limit;
  std::lock_guard<std::mutex> lock(cacheMutex_);
  cacheLimit_ = limit;
  trimFileCache();
}

std::size_t InputService::getOpenFileCount() const
{
  std::lock_guard<std::mutex> lock(cacheMutex_);
  // Counts cached files only: stills, and files dropped from the cache but still in use, are not
  // included.
  return cache_.size();
}

std::int32_t InputService::getMediaGeneration() { return generation_.load(); }

std::wstring InputService::MakeMultiTrackFileName(const std::wstring& fileName, std::int32_t track)
{
  // Track 0 gets no prefix and so shares its cache entry with the plain name.
  if (track == 0) {
    return fileName;
  }
  if (track < 0 || track > 50) {
    throw System::makeException("Plugin::InputService::MakeMultiTrackFileName", "invalid track index");
  }
  std::wstring name = L":";
  // The reverse of the parsing in openAny: track 17 of "a.avi" becomes ":Aa.avi".
  name += wchar_t(L'0' + track);
  name += fileName;
  return name;
}

} // namespace Plugin
