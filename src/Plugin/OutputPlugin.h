#pragma once
// A writer of the output service: something that writes the current scene to a file (the built-in
// AVI, PNG, JPEG and sequence writers; output plug-ins). It names itself in the menu, the log and
// the save dialog, describes its settings in one line, and makes the export job for the file the
// user chooses. Its settings live in the section "Output." + its name, which also keeps "order".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "Translate/TranslateService.h"

namespace Plugin {

class OutputFile;
struct OutputScene;

class OutputPlugin {
public:
  enum Flags : std::uint32_t {
    kVideo = 1,   // writes video
    kAudio = 2,   // writes audio
    kSetting = 4, // has a settings dialog
    kStill = 8,   // writes one still image (no duration)
  };

  OutputPlugin() = default;
  virtual ~OutputPlugin();
  OutputPlugin(const OutputPlugin&) = delete;
  OutputPlugin& operator=(const OutputPlugin&) = delete;

  // Shows the save dialog and makes the job for the chosen file; none when cancelled.
  virtual std::shared_ptr<OutputFile> createOutputFile() = 0;
  // The settings dialog; the base has none and throws "not implement.".
  virtual void showSetting();
  // One line about the current settings; the base gives the name.
  virtual std::wstring getSettingText();
  // Size, rate, audio rate and duration of what an export of the current scene covers.
  virtual std::wstring getInformationText();
  // Binds the writer's own settings to the section name (called by setOrder).
  virtual void loadSetting(const std::string& sectionName) {}

  // The save dialog's panel: label = information + settings text; the button opens the settings.
  std::wstring getPanelText() { return getInformationText() + getSettingText(); }
  virtual void commandDialog(int id);

  // The registration index is the default of "order"; then the section "Output." + name is
  // loaded and the writer loads its own settings into it.
  void setOrder(std::int32_t index);

  // The text through the table while a language is active.
  static std::wstring translateText(Translate::TableType table, const wchar_t* text);
  // A save-dialog filter of one description and its patterns.
  static std::wstring makeFilter(const wchar_t* description, const wchar_t* patterns);

  // The information text of a scene (for the panel; a writer's getInformationText uses it).
  std::wstring makeInformationText(const OutputScene& scene) const;

  std::wstring name;
  std::wstring fileFilter; // pairs of description and pattern, each ended by a NUL
  std::wstring information;
  std::uint32_t flags = 0;
  std::string sectionName;
  std::int32_t order = 0;

  // The dialogs of the writers, from the interface layer (installed at start-up; without them a
  // save dialog counts as cancelled and the settings stay as they are).
  struct Dialogs {
    // The save dialog: the path in and out, with the writer's filter, its name as the title and
    // its panel (information, settings text, settings button) when it has settings.
    std::function<bool(std::wstring& path, OutputPlugin& writer, bool defaultExtension, bool overwritePrompt)> saveFile;
    // The two AVI format texts, in and out.
    std::function<bool(const std::wstring& title, std::wstring& video, std::wstring& audio)> aviFormats;
    // One integer entry, in and out.
    std::function<bool(const std::wstring& title, const std::wstring& label, std::int32_t& value, std::int32_t minimum,
                       std::int32_t maximum)>
        integer;
    // The sequence's "transparent" (0 or 1) and "quality", in and out.
    std::function<bool(const std::wstring& title, std::int32_t& transparent, std::int32_t& quality)> imageSequence;
    // A menu at the cursor with radio items, the checked one marked: the chosen index or -1.
    std::function<int(const std::vector<std::wstring>& items, int checked)> chooseFromMenu;
  };
  static void setDialogs(Dialogs dialogs);
  static Dialogs getDialogs();
  bool showSaveDialog(std::wstring& path, bool defaultExtension, bool overwritePrompt);

private:
  System::Config::Section section_;
  std::unique_ptr<System::Config::Int> pOrder_;
  std::unique_ptr<Setting::SectionBinding> binding_;
};

} // namespace Plugin
