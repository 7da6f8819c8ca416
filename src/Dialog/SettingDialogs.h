#pragma once
// The dialogs through which the user changes the program's settings. Each show appends its rows
// with the current values, shows the dialog over the main window and, on OK, writes every row's
// value back into the values it was given (the typed parameters of the owning services, which
// the caller passes); cancelling changes nothing.
#include <string>
#include <vector>

#include "Dialog/DialogTemplate.h"

namespace Dialog {

class GeneralSettingDialog : public DialogTemplate {
public:
  struct Values {
    int moveFrameSelectRangeMode = 0;
    int enableEnterSubmit = 0;
    int altLeftClickToRightClick = 0;
    std::wstring customMoveFrame[4] = {L"5f", L"1", L"30", L"60"};
  };
  using DialogTemplate::DialogTemplate;
  bool show(Values& values);
};

class CacheSizeDialog : public DialogTemplate {
public:
  struct Values {
    int imageCacheSize = 0, audioCacheSize = 0, waveformCacheSize = 0, modelCacheSize = 0, vramCacheSize = 0;
    int fileHandleMax = 20;
    int bufferTime = 0;
  };
  using DialogTemplate::DialogTemplate;
  // memoryMegabytes: the installed memory (16384 when the system does not report it).
  bool show(Values& values, int memoryMegabytes);
};

class OutputFileSettingDialog : public DialogTemplate {
public:
  struct Values {
    std::wstring completeSoundFile;
    std::wstring yuvColorSpace; // empty: automatic
    int yuvColorRange = 0;
  };
  using DialogTemplate::DialogTemplate;
  // conversions: the names of the YUV colour conversions, in their order.
  bool show(Values& values, const std::vector<std::wstring>& conversions);
};

class LanguageDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
  // languages: "Default" followed by the language files' names; on OK the language becomes the
  // chosen name, empty for "Default".
  bool show(std::wstring& language, const std::vector<std::wstring>& languages);
};

class LogSettingDialog : public DialogTemplate {
public:
  struct Values {
    int viewLogLevel = 2, fileLogLevel = 4, debuggerLogLevel = 0;
    int maxViewLine = 200, maxFileNum = 5;
  };
  using DialogTemplate::DialogTemplate;
  bool show(Values& values);
  // Shows the dialog "ログの設定" over the logger's settings and applies them on OK.
  static void editLogger();
};

class GridDialog : public DialogTemplate {
public:
  struct Values {
    int width = 200, height = 200;
    std::wstring axesX, axesY; // comma-separated integers
  };
  using DialogTemplate::DialogTemplate;
  bool show(Values& values);
};

class AviFileSaveDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
  // The writer's format names, preselected by text.
  bool show(QWidget* owner, std::wstring& videoFormat, std::wstring& audioFormat);
};

class BackupDialog : public DialogTemplate {
public:
  struct Values {
    int editResume = 0, autoBackup = 1, autoBackupInterval = 5, autoBackupFileMax = 20, historyFileMax = 10;
  };
  using DialogTemplate::DialogTemplate;
  // backupCount: backups the history holds now. A maximum below it would delete backups: the
  // user is asked first, and Cancel returns to the dialog with the values as typed.
  bool show(Values& values, int backupCount);
};

class DislpaySettingDialog : public DialogTemplate {
public:
  using DialogTemplate::DialogTemplate;
  bool show(int& highDpiMode);
};

extern const wchar_t* const kLowerBackupQuestion;

} // namespace Dialog
