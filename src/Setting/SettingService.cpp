/*
 * Loads the configuration files, keeps one shared main settings model alive by a holder count, and
 * passes the loaded values to listeners. Order matters: the member system is built first and
 * creates and loads g_main; the constructor body then reads the style and effect files and the
 * Edit section, applies DPI scaling and runs the listeners last, so they see scaled values.
 * Teardown goes the other way: the Edit section is saved into g_main, then ~System deletes the
 * model, which writes the file. g_mainMutex guards the pointer and the count, not the model's
 * contents.
 */
#include "Setting/SettingService.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "Setting/SectionBinding.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/PerformanceCounter.h"
#include "System/Text.h"

namespace Setting {
namespace {

std::mutex g_mainMutex;
::System::IniFile* g_main = nullptr;
int g_mainHolders = 0;

struct ListenerEntry {
  const void* owner;
  SettingService::Listener callback;
};

// A function-local static is built on first call, so globals in other files can register whatever
// the order of static initialisation.
std::vector<ListenerEntry>& listeners()
{
  static std::vector<ListenerEntry> list;
  return list;
}

std::function<int()>& dpiQuery()
{
  static std::function<int()> query;
  return query;
}

void loadConf(::System::IniFile& model, const wchar_t* name)
{
  model.loadFile(std::wstring(L"%AppData%/") + name, false);
  model.loadFile(std::wstring(L"%AppInstall%/") + name, true);
}

// The text of max(1, round(n × scale)) when text starts with an integer n (half away from zero).
bool scaleLeadingInt(const std::string& text, float scale, std::string& out)
{
  const char* s = text.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise reject a
  // good number.
  errno = 0;
  const long n = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE) {
    return false;
  }
  const double scaled = std::round(static_cast<double>(n) * scale);
  // At scale 1.5, "5" gives 7.5 and becomes "8", while "0" and "-4" both become "1". Text after
  // the number is not carried into out.
  out = std::to_string(static_cast<long long>(std::max(1.0, scaled)));
  return true;
}

} // namespace

// ---- the system part ----

SettingService::System::System()
{
  loadConf(systemConf, L"system.conf");
  config = {"Config", &systemConf};
  frameRate = {"FrameRate", &systemConf};
  keyCode = {"KeyCode", &systemConf};
  presetExclude = {"PresetExclude", &systemConf};
  // Filled here and only read afterwards, so getConfigInt needs no lock and does not see later
  // changes to systemConf.
  for (const auto& [key, value] : *systemConf.findSection("Config").keys) {
    configSnapshot_[key] = value.text;
  }
  {
    std::lock_guard<std::mutex> lock(g_mainMutex);
    // Every System shares this one model; the first creates it and the count decides who deletes
    // it.
    if (!g_main) {
      g_main = new ::System::IniFile();
    }
    ++g_mainHolders;
  }
  counterFrequency = ::System::PerformanceCounter::frequency();
  counterStart = ::System::PerformanceCounter::now();
  // Linux has no system-wide keyboard repeat settings: the defaults below stand (delay setting 1,
  // speed setting 8); the window framework may measure them later.
  setKeyboardSettings(1, 8);
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    // Widened before multiplying so the byte count fits: 4194304 pages of 4096 bytes give 16384
    // MB.
    memorySize = static_cast<std::int32_t>(static_cast<long long>(pages) * pageSize / 1024 / 1024);
  } else {
    ::System::makeLastErrorException("sysconf", "Setting::SettingService::System::System");
    memorySize = 16384;
  }
  // What saves killed in an earlier run left in the config folder.
  ::System::ReplacingFile::removeStale(::System::FileName::toExpandedPath(L"%AppData%"), {"*.ini", "*.tvp2"});
  g_main->loadFile(L"%AppData%/tavrin2.ini", false);
  if (g_main->hasLoadError()) {
    // Never replace a settings file we could not read with defaults.
    ::System::Log::warnWide("Setting::SettingService::System::System",
                            L"main settings file cannot be read and will not be written. file=%ls",
                            g_main->getPath().c_str());
    // With the flag off, this session's changes live only in memory and are dropped by the delete
    // in ~System.
    g_main->setSaveOnDestroy(false);
  } else {
    g_main->setSaveOnDestroy(true);
  }
}

SettingService::System::~System()
{
  ::System::IniFile* doomed = nullptr;
  {
    // The delete happens after this lock is released, since the mutex is not recursive and a save
    // that reached getMainSettings() would deadlock.
    std::lock_guard<std::mutex> lock(g_mainMutex);
    if (--g_mainHolders == 0) {
      doomed = g_main;
    }
  }
  // Deleting the model saves it; it stays reachable until then.
  delete doomed;
  if (doomed) {
    std::lock_guard<std::mutex> lock(g_mainMutex);
    g_main = nullptr;
  }
}

int SettingService::System::getConfigInt(std::string_view key, int defaultValue) const
{
  const auto it = configSnapshot_.find(key);
  if (it == configSnapshot_.end()) {
    return defaultValue;
  }
  ::System::IniFile::VALUE v;
  // Wrapping the text in a VALUE gives the same conversion as a read from the model itself.
  v.text = it->second;
  return v.toInt(defaultValue);
}

void SettingService::System::setKeyboardSettings(int delaySetting, int speedSetting)
{
  // Settings 1 and 8 give 500 and 100. The interval uses integer division, so speed 31 gives 1000
  // / 33 = 30.
  keyRepeatDelay = (delaySetting + 1) * 250;
  keyRepeatInterval = 1000 / (speedSetting + 2);
}

void SettingService::System::setMeasuredMetrics(int repeatInterval, int caretBlink, int dragX, int dragY,
                                                int doubleClick)
{
  keyRepeatInterval = repeatInterval;
  caretBlinkTime = caretBlink;
  dragWidth = dragX < 2 ? 1 : dragX;
  dragHeight = dragY < 2 ? 1 : dragY;
  doubleClickTime = doubleClick;
}

// ---- the service ----

SettingService::SettingService()
{
  loadConf(styleConf, L"style.conf");
  styleColor = {"Color", &styleConf};
  styleLayout = {"Layout", &styleConf};
  styleFont = {"Font", &styleConf};
  styleFormat = {"Format", &styleConf};
  loadConf(effectConf, L"effect.conf");
  // g_main exists here because the member system is already constructed, and the Edit parameters
  // have registered themselves through their member initialisers.
  editSection.load(*g_main);

  const int highDpi = g_main->findSection("Direct3D").findValue("HighDpiMode").toInt(0);
  if (highDpi != 0) {
    const int dpi = dpiQuery() ? dpiQuery()() : 96;
    applyDpiScaling(dpi);
  }
  // Iterates over a copy because a callback may call addListener, which could reallocate the
  // vector. A listener added that way is not called in this round.
  std::vector<ListenerEntry> copy = listeners();
  for (const ListenerEntry& l : copy) {
    if (l.callback) {
      l.callback(*this);
    }
  }
}

SettingService::~SettingService()
{
  // This body runs before the member system is destroyed, so the values reach the model before it
  // is written.
  if (g_main) {
    editSection.save(*g_main);
  }
}

// Overwrites the loaded texts, so a second call would scale them again; it belongs once after each
// load of style.conf.
void SettingService::applyDpiScaling(int dpi)
{
  if (dpi == 96 || dpi <= 0) {
    return;
  }
  const float scale = static_cast<float>(dpi) / 96.0f;
  system.uiScale = scale;
  auto& layout = styleConf.getOrCreateSection("Layout");
  for (auto& [key, value] : layout) {
    std::string scaled;
    if (scaleLeadingInt(value.text, scale, scaled)) {
      value.text = scaled;
    }
  }
  auto& font = styleConf.getOrCreateSection("Font");
  for (auto& [key, value] : font) {
    const std::vector<std::string> pieces = ::System::splitByComma(value.text);
    std::string scaled;
    // Only the first piece is scaled: at 144 DPI "12,700" becomes "18,700". A value that starts
    // with a name, such as a font family, stays as it is.
    if (scaleLeadingInt(pieces[0], scale, scaled)) {
      value.text = pieces.size() > 1 ? scaled + "," + pieces[1] : scaled;
    }
  }
}

::System::ServiceHolder<SettingService>& SettingService::holder()
{
  static ::System::ServiceHolder<SettingService> h;
  return h;
}

SettingService& SettingService::acquire() { return holder().acquire(); }
void SettingService::release() { holder().release(); }
SettingService* SettingService::Get() { return holder().get(); }

std::wstring SettingService::getDefaultFontFamily()
{
  const std::wstring fallback = L"Yu Gothic UI";
  SettingService* s = Get();
  return s ? s->styleFont.getValue("DefaultFamily").toString(fallback) : fallback;
}

::System::IniFile* SettingService::getMainSettings()
{
  std::lock_guard<std::mutex> lock(g_mainMutex);
  return g_main;
}

void SettingService::addListener(const void* owner, Listener callback)
{
  // Entries stay for the life of the process and run for each new service, so whatever a callback
  // captures must still exist then.
  listeners().push_back({owner, std::move(callback)});
}

void SettingService::setSystemDpiQuery(std::function<int()> query) { dpiQuery() = std::move(query); }

} // namespace Setting
