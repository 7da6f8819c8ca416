#pragma once
// The settings service: created first at start-up and released last. It loads "system.conf",
// "style.conf" and "effect.conf" (the user copy in %AppData% over the shipped copy in
// %AppInstall%, key by key; never written), owns the in-memory main settings file
// "%AppData%/tavrin2.ini" that every typed settings section is bound to (written when the service
// is released), keeps the input metrics and the UI scale, and calls the settings listeners once
// everything is loaded.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "System/Config.h"
#include "System/IniFile.h"
#include "System/ServiceHolder.h"

namespace Setting {

class SettingService;

// {section name, model}: a reader asks the model for a key and converts the value.
struct SectionHandle {
  std::string name;
  ::System::IniFile* model = nullptr;

  ::System::IniFile::VALUE& getValue(const std::string& key) const { return model->getOrCreateValue(name, key); }
  ::System::IniFile::SectionRef getSection() const { return model->findSection(name); }
};

class SettingService {
public:
  // The system part, built first.
  class System {
  public:
    System();
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    ::System::IniFile systemConf;
    SectionHandle config;        // system.conf [Config]
    SectionHandle frameRate;     // system.conf [FrameRate]
    SectionHandle keyCode;       // system.conf [KeyCode]
    SectionHandle presetExclude; // system.conf [PresetExclude]
    // The [Config] integers as loaded, for readers on other threads (thread priorities): the
    // model itself is only touched on the UI thread. A lookup allocates nothing: a worker thread
    // that has run no task yet takes no allocator arena, whose first block is a fresh huge page.
    int getConfigInt(std::string_view key, int defaultValue) const;

    // Time origin of the program in System::PerformanceCounter ticks, and their frequency.
    std::int64_t counterFrequency = 1000000000;
    std::int64_t counterStart = 0;

    // Input and screen metrics (the window framework may measure and overwrite them).
    std::int32_t keyRepeatDelay = 500;
    std::int32_t keyRepeatInterval = 100;
    std::int32_t caretBlinkTime = 500;
    std::int32_t dragWidth = 6;
    std::int32_t dragHeight = 6;
    std::int32_t doubleClickTime = 500;
    std::int32_t screenWidth = 1920;
    std::int32_t screenHeight = 1080;
    std::int32_t memorySize = 0;           // MB
    std::int32_t videoMemoryLimit = 65536; // MB
    float uiScale = 1.0f;

    // (keyboard delay setting + 1) × 250 and 1000 / (speed setting + 2).
    void setKeyboardSettings(int delaySetting, int speedSetting);
    // Values the window framework measured; drag sizes below 2 become 1.
    void setMeasuredMetrics(int repeatInterval, int caretBlink, int dragX, int dragY, int doubleClick);

  private:
    std::map<std::string, std::string, std::less<>> configSnapshot_;
  };

  SettingService();
  ~SettingService();
  SettingService(const SettingService&) = delete;
  SettingService& operator=(const SettingService&) = delete;

  // Get-or-create with a holder count; release destroys it (and writes the main settings file)
  // when the last holder goes.
  static SettingService& acquire();
  static void release();
  static SettingService* Get();

  // The main settings file while any settings service exists, else null.
  static ::System::IniFile* getMainSettings();

  // Listeners kept outside the service, so that initialisers of global values can register
  // before it exists; called once, in registration order, at the end of construction.
  using Listener = std::function<void(SettingService&)>;
  static void addListener(const void* owner, Listener callback);
  static void addListener(Listener callback) { addListener(nullptr, std::move(callback)); }

  // The system DPI used for scaling (96 unless the start-up installs a query).
  static void setSystemDpiQuery(std::function<int()> query);
  // Scales style.conf [Layout] and [Font] in memory by dpi / 96 (when not 96).
  void applyDpiScaling(int dpi);

  System system;
  ::System::IniFile styleConf;
  SectionHandle styleColor;  // style.conf [Color]
  SectionHandle styleLayout; // style.conf [Layout]
  SectionHandle styleFont;   // style.conf [Font]
  SectionHandle styleFormat; // style.conf [Format]
  ::System::IniFile effectConf;

  float getUiScale() const { return system.uiScale; }
  // style.conf [Font] "DefaultFamily": the family of the interface texts and the default of the
  // font choices ("Yu Gothic UI" when unset or without a settings service).
  static std::wstring getDefaultFontFamily();

  // Section "Edit": defaults of new scenes.
  ::System::Config::Section editSection{"Edit"};
  std::int32_t ProjectWidth;
  ::System::Config::Int pProjectWidth{editSection, "ProjectWidth", &ProjectWidth, 1920};
  std::int32_t ProjectHeight;
  ::System::Config::Int pProjectHeight{editSection, "ProjectHeight", &ProjectHeight, 1080};
  std::int32_t ProjectVideoRate;
  ::System::Config::Int pProjectVideoRate{editSection, "ProjectVideoRate", &ProjectVideoRate, 30};
  std::int32_t ProjectVideoScale;
  ::System::Config::Int pProjectVideoScale{editSection, "ProjectVideoScale", &ProjectVideoScale, 1};
  std::int32_t ProjectAudioRate;
  ::System::Config::Int pProjectAudioRate{editSection, "ProjectAudioRate", &ProjectAudioRate, 44100};
  float TempoBeatPerMinute;
  ::System::Config::Float pTempoBeatPerMinute{editSection, "TempoBeatPerMinute", &TempoBeatPerMinute, 120.0f};
  std::int32_t TempoBeatTime;
  ::System::Config::Int pTempoBeatTime{editSection, "TempoBeatTime", &TempoBeatTime, 4};
  float TempoOffsetTime;
  ::System::Config::Float pTempoOffsetTime{editSection, "TempoOffsetTime", &TempoOffsetTime, 0.0f};
  std::int32_t GridWidth;
  ::System::Config::Int pGridWidth{editSection, "GridWidth", &GridWidth, 200};
  std::int32_t GridHeight;
  ::System::Config::Int pGridHeight{editSection, "GridHeight", &GridHeight, 200};
  std::wstring GridX;
  ::System::Config::String pGridX{editSection, "GridX", &GridX, L"16,-16"};
  std::wstring GridY;
  ::System::Config::String pGridY{editSection, "GridY", &GridY, L"16,-16"};
  float GridStep;
  ::System::Config::Float pGridStep{editSection, "GridStep", &GridStep, 200.0f};
  float GridRange;
  ::System::Config::Float pGridRange{editSection, "GridRange", &GridRange, 10000.0f};
  std::int32_t EnableEnterSubmit;
  ::System::Config::Int pEnableEnterSubmit{editSection, "EnableEnterSubmit", &EnableEnterSubmit, 0};
  // Trimming a movie object whose play position is a range keeps the range (start and end).
  std::int32_t FixedMovieTimeRange;
  ::System::Config::Int pFixedMovieTimeRange{editSection, "FixedMovieTimeRange", &FixedMovieTimeRange, 0};

private:
  static ::System::ServiceHolder<SettingService>& holder();
};

} // namespace Setting
