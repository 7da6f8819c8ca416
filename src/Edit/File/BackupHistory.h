#pragma once
// The backup files in "%Backup%": auto backups written on a timer while the project changes and
// the crash backups of earlier runs. Trimming deletes the files that fall off the list.
//
// A tick of the timer takes on the UI thread only what changes there without the project lock
// (the scenes' settings and views, the focus, the plug-ins' data) and hands it to a writer thread,
// which writes the layers and objects under the lock taken shared, as the project was at the
// tick, then writes the file through a temporary file, syncs it and renames it; only a backup
// that is on disk joins the list, and only then are the oldest trimmed. The text is byte for byte
// what a save writes. The writer gives way to an edit that waits for the lock; that backup is
// written at the next tick, then without giving way.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Edit/File/FileHistory.h"
#include "Edit/Project.h"
#include "System/Timer.h"

namespace Worker {
class WorkerThread;
}

namespace Edit {

class EditService;

class BackupHistory : public FileHistory {
public:
  static constexpr const wchar_t* kFolder = L"%Backup%/";
  // The longest interval the settings dialog offers, in minutes.
  static constexpr int kMaxIntervalMinutes = 1000;

  explicit BackupHistory(EditService& service);
  ~BackupHistory() override;

  // The backup files of the folder, newest first by the time stamp in their names.
  void load() override;
  // Deletes the file.
  void removeEntry(const std::wstring& path) override;

  // Runs the timer every "AutoBackupInterval" minutes while "AutoBackup", the interval and
  // "AutoBackupFileMax" are positive; else stops it.
  void updateAutoBackupTimer();
  // The timer's callback. Skipped while an update section or a modal box is open (the timer also
  // fires inside their nested event loops) and after a crash; writes nothing when no update
  // section was opened since the last backup.
  void autoBackupProject();
  // Stops the timer and waits until the backups handed to the writer are on disk.
  void stopAutoBackup();
  void waitForWriter();

  bool isTimerRunning() const { return timer_.isSet(); }
  int getTimerPeriod() const { return timer_.isSet() ? period_ : 0; }

  // The path of a new backup named "AutoBackup" or "ExceptionBackup": a time-stamped name in
  // "%Backup%/" (tests put their own clock here).
  std::function<std::wstring(const std::wstring& name)> makeName;
  // Whether a modal box, dialog or menu is open now (installed by the window layer).
  std::function<bool()> modalOpen;

  // Whether a file name (without folder) is the name of a backup, and the seven numbers of its
  // time stamp (year, month, day, hours, minutes, seconds, milliseconds).
  static bool readStamp(const std::wstring& fileName, std::array<long long, 7>* stamp = nullptr);

private:
  void write(const std::wstring& name, const std::string& text);
  // On the writer thread: the project text as at the tick whose edit count is `counter`; false
  // when the project changed since or the text gave way to a waiting edit.
  bool makeText(std::string& text, const Project::SaveHead& head, uint64_t counter, bool giveWay);
  // The text buffer of the last backup, handed back by the writer: the next tick fills it again
  // without allocating (and faulting in) megabytes anew.
  std::shared_ptr<std::string> takeBuffer();
  void returnBuffer(std::shared_ptr<std::string> buffer);

  EditService& service_;
  uint64_t lastBackupCounter_ = 0;
  std::atomic<bool> missed_{false};
  // The heads handed to the writer, kept (and let go) by the UI thread.
  std::vector<std::shared_ptr<const Project::SaveHead>> heads_;
  System::Timer timer_;
  int period_ = 0;
  std::unique_ptr<Worker::WorkerThread> writer_;
  std::mutex bufferMutex_;
  std::shared_ptr<std::string> spare_;
};

} // namespace Edit
