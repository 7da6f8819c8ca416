/*
 * Translates built-in texts through five maps, one for each TableType. loadLanguage fills a fresh
 * set from the language file and publishes it whole; translate reads whichever set is current
 * under the shared lock. Whether a language is active is a separate atomic flag that translate
 * does not consult, so callers check isActive first. applyLanguage loads and then runs the
 * registered listeners. registerLanguageFile installs a file, names it in Language and goes the
 * same way.
 */
#include "Translate/TranslateService.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

#include "Dialog/MessageBox.h"
#include "Setting/SectionBinding.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Translate {
namespace {

using Table = std::unordered_map<std::wstring, std::wstring>;
struct Tables {
  // Indexed by the numeric value of TableType.
  Table table[5];
};

std::shared_mutex g_tablesMutex;
// Starts as an empty set, not null, because translate dereferences it without a check.
std::shared_ptr<const Tables> g_tables = std::make_shared<Tables>();
std::atomic<bool> g_active{false};

// Both the section names in the language file and the names the string overloads of translate
// accept. The order must match TableType, since an index here is cast to that enum.
const char* const kTableNames[5] = {"Effect", "Message", "Menu", "Dialog", "Name"};

struct ApplyListener {
  TranslateService::ApplyStep step;
  std::function<void()> call;
};
std::vector<ApplyListener>& applyListeners()
{
  // Created on first use, so a listener can be added even during static initialisation.
  static std::vector<ApplyListener> list;
  return list;
}

// The first variable that is set and not empty decides alone: LC_ALL=en_US with LANG=ja_JP gives
// false. Only the prefix counts, so "ja" and "ja_JP.UTF-8" both match.
bool localeIsJapanese()
{
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      return std::string(v).rfind("ja", 0) == 0;
    }
  }
  return false;
}

std::function<bool()>& japaneseQuery()
{
  static std::function<bool()> q = localeIsJapanese;
  return q;
}

// After the swap the old set sits in the parameter, which outlives the lock, so a large table is
// freed without holding up readers.
void swapTables(std::shared_ptr<const Tables> next)
{
  std::unique_lock<std::shared_mutex> lock(g_tablesMutex);
  g_tables.swap(next);
}

void replaceBackslashN(std::wstring& s) { System::replaceAll(s, L"\\n", L"\n"); }

// The bytes of a text's start that can give kMaxTextLength characters: a character takes at most
// four bytes (a "\n" pair two), so a longer text keeps more than the limit in them. The cut falls
// between characters. The whole text when it is no longer.
std::string_view boundedStart(std::string_view utf8)
{
  // 4096 * 4 + 4 = 16388 bytes. Even after stepping back three bytes, 16385 bytes hold at least
  // 4097 characters, so shownText still notices that the text is too long.
  const size_t take = TranslateService::kMaxTextLength * 4 + 4;
  if (utf8.size() <= take)
    return utf8;
  size_t n = take;
  // Bytes of the form 10xxxxxx continue a character; the cut moves back until the byte after it
  // starts one.
  while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
    --n;
  return utf8.substr(0, n);
}

// A key or value of the file as shown: its "\n" pairs made line breaks, at most kMaxTextLength
// characters. False when the text was longer.
bool shownText(std::wstring text, bool whole, std::wstring& out)
{
  // Replaced before measuring, so each pair counts as the one character it becomes.
  replaceBackslashN(text);
  if (text.size() > TranslateService::kMaxTextLength) {
    text.resize(TranslateService::kMaxTextLength);
    whole = false;
  }
  out = std::move(text);
  return whole;
}

} // namespace

TranslateService::TranslateService() : binding_(std::make_unique<Setting::SectionBinding>(section))
{
  // The tables are process-wide: the boxes translate through them while a language is active.
  Dialog::setMessageTranslator(
      [](const std::wstring& text) { return isActive() ? translate(TableType::Message, text) : text; });
}

TranslateService::~TranslateService()
{
  binding_.reset(); // writes "Translate" back
}

System::ServiceHolder<TranslateService>& TranslateService::holder()
{
  static System::ServiceHolder<TranslateService> h;
  return h;
}

TranslateService& TranslateService::acquire() { return holder().acquire(); }
void TranslateService::release() { holder().release(); }
TranslateService* TranslateService::Get() { return holder().get(); }

// The result is copied while the lock is held, so a swap right afterwards cannot pull the text
// away from the caller.
std::wstring TranslateService::translate(TableType table, const std::wstring& text)
{
  std::shared_lock<std::shared_mutex> lock(g_tablesMutex);
  const Table& t = g_tables->table[static_cast<int>(table)];
  const auto it = t.find(text);
  return it == t.end() ? text : it->second;
}

std::wstring TranslateService::translate(TableType table, const wchar_t* text)
{
  return text ? translate(table, std::wstring(text)) : std::wstring();
}

// The match is exact, including case; a null table name also falls through to the text itself.
std::wstring TranslateService::translate(const char* table, const std::wstring& text)
{
  for (int i = 0; i < 5; ++i) {
    if (table && std::string(table) == kTableNames[i]) {
      return translate(static_cast<TableType>(i), text);
    }
  }
  return text;
}

std::wstring TranslateService::translate(const char* table, const wchar_t* text)
{
  return text ? translate(table, std::wstring(text)) : std::wstring();
}

std::wstring TranslateService::translateMenu(const std::wstring& text)
{
  return isActive() ? translate(TableType::Menu, text) : text;
}

bool TranslateService::isActive() { return g_active.load(); }

void TranslateService::loadLanguage()
{
  // Language is cleared first, so a Japanese user, or one with no language file, ends up with the
  // built-in texts.
  if (Language == L"*") {
    Language.clear();
    // An empty query function counts as not Japanese.
    const bool japanese = japaneseQuery() ? japaneseQuery()() : false;
    if (!japanese) {
      const std::vector<std::wstring> list = getLanguageList();
      // Entry 0 is "Default", which is no file; entry 1 is the first language file.
      if (list.size() > 1) {
        Language = list[1];
      }
    }
  }
  if (Language.empty()) {
    g_active = false;
    swapTables(std::make_shared<Tables>());
    return;
  }
  try {
    const std::wstring path = System::FileName::toExpandedPath(L"%Language%/" + Language + L".tvl2");
    System::IniFile ini;
    ini.loadFile(path, false);
    // Filled privately and published only when complete; an exception halfway drops it.
    auto tables = std::make_shared<Tables>();
    for (int i = 0; i < 5; ++i) {
      const System::IniFile::SectionRef ref = ini.findSection(kTableNames[i]);
      for (const auto& [key, value] : *ref.keys) {
        // Only a bounded start of a text is converted: a label of megabytes would cost its size
        // several times over here, and minutes in every menu and panel that lays it out.
        const std::string_view keyStart = boundedStart(key);
        std::wstring k;
        // The size comparison tells shownText whether boundedStart already cut the key.
        if (!shownText(System::utf8ToWide(keyStart), keyStart.size() == key.size(), k)) {
          // no built-in text is that long: the line can match nothing
          System::Log::warnWide("Translate::TranslateService::loadLanguage",
                                L"language file key too long, line left out. file=%ls(line %d)", path.c_str(),
                                value.line);
          continue;
        }
        // A line without a value translates to its own key.
        std::wstring v = k;
        bool whole = true;
        if (!value.text.empty()) {
          // A stand-alone value with the original's file and line but only the bounded text, so
          // toString never works through the full length.
          System::IniFile::VALUE start;
          start.file = value.file;
          start.origin = &value;
          start.line = value.line;
          start.text = std::string(boundedStart(value.text));
          v = start.toString(k);
          whole = start.text.size() == value.text.size();
        }
        // shownText takes its text by value, so v can be both source and target.
        if (!shownText(std::move(v), whole, v)) {
          System::Log::warnWide("Translate::TranslateService::loadLanguage",
                                L"language file text too long, cut to %d characters. file=%ls(line %d)",
                                int(kMaxTextLength), path.c_str(), value.line);
        }
        // Stored under the converted key: a\nb in the file is found by a text with a real line
        // break between a and b.
        tables->table[i][k] = std::move(v);
      }
    }
    // Tables first, flag second: a thread that sees the first language become active finds its
    // tables in place.
    swapTables(tables);
    g_active = true;
  } catch (const std::exception&) {
    // Falls back to the built-in texts. With Language empty, the next load takes the early return
    // above unless a new name is set.
    Language.clear();
    g_active = false;
    swapTables(std::make_shared<Tables>());
  }
}

void TranslateService::applyLanguage()
{
  loadLanguage();
  // A copy, so a listener that adds another does not disturb this loop; the new one first runs at
  // the next apply.
  std::vector<ApplyListener> copy = applyListeners();
  // Stable, to keep registration order within a step: panel A, window B, panel C run as B, A, C.
  std::stable_sort(copy.begin(), copy.end(),
                   [](const ApplyListener& a, const ApplyListener& b) { return a.step < b.step; });
  for (const ApplyListener& l : copy) {
    if (l.call) {
      l.call();
    }
  }
}

std::vector<std::wstring> TranslateService::getLanguageList() const
{
  // loadLanguage counts on this entry being first when it picks a language automatically.
  std::vector<std::wstring> out{L"Default"};
  for (const System::FileEntry& e : System::FileName::getFileList(L"%Language%/*.tvl2")) {
    out.push_back(System::FileName::getBaseName(e.path));
  }
  return out;
}

void TranslateService::registerLanguageFile(const std::wstring& path)
{
  namespace fs = std::filesystem;
  const std::wstring source = System::FileName::toExpandedPath(path);
  const size_t slash = source.rfind(L'/');
  const std::wstring name = slash == std::wstring::npos ? source : source.substr(slash + 1);
  const std::wstring destination = System::FileName::toExpandedPath(L"%Language%/" + name);
  std::error_code ec;
  const fs::path src(System::File::nativePath(source));
  const fs::path dst(System::File::nativePath(destination));
  // With an error code, equivalent returns false when the target does not exist yet, so the copy
  // runs. It is skipped when the file already is the one in the language folder.
  if (!fs::equivalent(src, dst, ec)) {
    // Copied beside the target first, then renamed over it, so a failed copy keeps the old file.
    System::ReplacingFile::copy(source, destination, "Translate::TranslateService::registerLanguageFile");
  }
  // Set after the copy, so an exception from it leaves the current language alone.
  Language = System::FileName::getBaseName(destination);
  applyLanguage();
  Dialog::showInformation(L"\u8A00\u8A9E\u30D5\u30A1\u30A4\u30EB\u3092\u8A2D\u5B9A\u3057\u307E\u3057\u305F");
}

// Entries stay in the list for good, so whatever a listener captures must remain valid for every
// later applyLanguage.
void TranslateService::addApplyListener(std::function<void()> listener, ApplyStep step)
{
  applyListeners().push_back({step, std::move(listener)});
}
void TranslateService::setJapaneseUserQuery(std::function<bool()> query) { japaneseQuery() = std::move(query); }

} // namespace Translate
