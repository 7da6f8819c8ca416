#pragma once
// A media reader: a built-in reader class or an input plug-in. Each has a display name, a
// file-dialog filter, flags and its own settings section "Input.<name>" with the keys "priority"
// (lower is tried first) and "ext" (a comma-separated extension list that replaces the filter's).
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "System/Config.h"

namespace Setting {
class SectionBinding;
}

namespace Plugin {

class InputFile;

class InputPlugin {
public:
  enum Flags : std::int32_t { kVideo = 1, kAudio = 2, kSetting = 4, kImage = 8 };

  InputPlugin(std::wstring name, std::wstring filter, std::wstring information, std::int32_t flags);
  virtual ~InputPlugin(); // writes the settings section back
  InputPlugin(const InputPlugin&) = delete;
  InputPlugin& operator=(const InputPlugin&) = delete;

  // The file without track prefix and the track (0..50); none when this reader cannot read it.
  virtual std::shared_ptr<InputFile> open(const std::wstring& fileName, std::int32_t track) = 0;
  // Throws "not implement." unless the reader has a settings dialog.
  virtual void showSetting(void* ownerWindow);

  // The "ext" setting split at every ",", or the extensions of the file filter when it is empty.
  std::vector<std::wstring> getExtensionList() const;
  // An empty text, or the filter's own list joined with ",", stores an empty "ext".
  void setExtensionText(const std::wstring& text);

  // Registration: binds the settings section, with the registration index as default priority.
  void loadSetting(std::int32_t defaultPriority);

  // Why a reader's open gave none, kept for the refusal the user sees: per thread, cleared by the
  // input service before it asks the readers of a file.
  static void noteOpenFailure(const std::string& reason);
  static void noteOpenFailure(const std::exception& e);
  // A refusal of the reader's own: logged at INFO with the place, and noted.
  static void refuseOpen(const char* place, const char* reason);
  static const std::wstring& openFailure();
  static void clearOpenFailure();

  std::wstring name;
  std::wstring filter; // NUL-separated description and pattern pairs, ended by an empty text
  std::wstring information;
  std::int32_t flags = 0;
  std::string sectionName;
  std::int32_t priority = 0;
  std::wstring ext;

private:
  std::unique_ptr<System::Config::Section> section_;
  std::unique_ptr<System::Config::Int> pPriority_;
  std::unique_ptr<System::Config::String> pExt_;
  std::unique_ptr<Setting::SectionBinding> binding_;
};

// A filter of description and pattern pairs: {"BmpFile (*.bmp)", "*.bmp", ...}.
std::wstring makeInputFilter(std::initializer_list<const wchar_t*> pairs);

} // namespace Plugin
