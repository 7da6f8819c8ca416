#pragma once
// Translation of the built-in (Japanese) interface texts through a language file: five tables
// from built-in text to translation. Lookups may come from any thread; a new language swaps the
// tables as a whole under a lock, so a reader never sees a table being rebuilt.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "System/Config.h"
#include "System/ServiceHolder.h"

namespace Setting {
class SectionBinding;
}

namespace Translate {

enum class TableType { Effect = 0, Message = 1, Menu = 2, Dialog = 3, Name = 4 };

class TranslateService {
public:
  TranslateService();  // binds the section "Translate"
  ~TranslateService(); // writes it back
  TranslateService(const TranslateService&) = delete;
  TranslateService& operator=(const TranslateService&) = delete;

  static TranslateService& acquire();
  static void release();
  static TranslateService* Get();

  // The table's translation, or the text itself. Callers consult it while isActive().
  // A null text gives the empty text.
  static std::wstring translate(TableType table, const std::wstring& text);
  static std::wstring translate(TableType table, const wchar_t* text);
  // "Effect", "Message", "Menu", "Dialog" or "Name"; other names give the text itself.
  static std::wstring translate(const char* table, const std::wstring& text);
  static std::wstring translate(const char* table, const wchar_t* text);
  // The "Menu" translation while a language is active, else the text.
  static std::wstring translateMenu(const std::wstring& text);
  static bool isActive();

  // Loads the file named by "Language" ("*" chooses once, automatically) into the tables. A
  // translation longer than kMaxTextLength characters is cut there, a longer key left out (each
  // with a warning naming the line).
  void loadLanguage();
  static constexpr size_t kMaxTextLength = 4096;
  // Loads the language and lets the interface show it: the listeners added below run after the
  // new tables are in place, the windows' (menus, layout) before the panels' (their own texts).
  void applyLanguage();
  // "Default" followed by the base names of the "%Language%/*.tvl2" files, by name.
  std::vector<std::wstring> getLanguageList() const;
  // Installs a dropped language file into %Language% (replacing one of the same name), makes it
  // the language, applies it and tells the user.
  void registerLanguageFile(const std::wstring& path);

  // What a listener of applyLanguage redraws: the listeners run by step, then in registration
  // order, so the order does not hang on which service was made first.
  enum class ApplyStep { Windows = 0, Panels = 1 };
  static void addApplyListener(std::function<void()> listener, ApplyStep step = ApplyStep::Windows);
  // The user's interface language is Japanese (from the locale environment by default).
  static void setJapaneseUserQuery(std::function<bool()> query);

  System::Config::Section section{"Translate"};
  std::wstring Language;
  System::Config::String pLanguage{section, "Language", &Language, L"*"};

private:
  std::unique_ptr<Setting::SectionBinding> binding_;
  static System::ServiceHolder<TranslateService>& holder();
};

} // namespace Translate
