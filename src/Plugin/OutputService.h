#pragma once
// The registry of the writers (built-in writers, output plug-ins) and the owner of the one file
// export that may run at a time. The File menu lists getPlugins() by name, in registration
// order, and calls outputFile(index); the export runs on "OutputFileWorker" while the user
// interface is locked (Escape, closing a window or the right button's one-item menu ask whether
// to cancel) and the footer shows the progress every 500 ms; its end (event command 10) runs
// outputFileEnd on the UI thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Media/Audio/SoundPlayer.h"
#include "Plugin/OutputFile.h"
#include "Plugin/OutputPlugin.h"
#include "Sync/Timer.h"
#include "System/ServiceHolder.h"
#include "Worker/WorkerThread.h"

namespace Plugin {

class OutputRenderSource;

class OutputService {
public:
  // Registers the built-in writers: AVI, PNG, JPEG, sequence.
  OutputService();
  // Stops the read-ahead loaders (audio, then video), drops a running job, stops the worker and
  // destroys the writers (their settings sections are written back).
  ~OutputService();
  OutputService(const OutputService&) = delete;
  OutputService& operator=(const OutputService&) = delete;

  static OutputService& acquire();
  static void release();
  static OutputService* Get();
  // Throws "output service not created." when there is none.
  static OutputService& require();

  // Appends a writer (logs "register output plugin [%s]") and gives it its registration index.
  void registerPlugin(std::shared_ptr<OutputPlugin> writer);
  // Builds a writer of the class and registers it; a failure is shown as "failed to register
  // output plugin. [%s]\n\n%s" with the class name and registration goes on.
  template <class T>
  void registerPlugin(const char* className)
  {
    try {
      registerPlugin(std::make_shared<T>());
    } catch (const std::exception& e) {
      showRegisterError(className, e);
    }
  }
  const std::vector<std::shared_ptr<OutputPlugin>>& getPlugins() const { return plugins_; }

  // Starts an export with the writer at the index (UI thread): nothing while one runs or when
  // the writer's save dialog is cancelled. A bad index throws "not found output plugin.".
  void outputFile(std::int32_t index);
  // Ends the running export (UI thread): waits for the worker, the render threads and the
  // loaders, empties the caches, unlocks the UI and tells the user how it ended.
  void outputFileEnd();
  // The cancel question; OK sets the running job's cancel flag.
  void confirmCancel();
  // The footer's progress text now.
  void updateProgress();

  // The UI lock: while disabled the five top menus are greyed and every program window offers its
  // messages to the export's filter (Escape, closing and the right button's menu ask whether to
  // cancel) and then swallows close, keys, commands, mouse and drops.
  static void setUiEnabled(bool enabled);
  static bool isUiEnabled();

  // What the window layer does for the export; installed while it exists (without it an export
  // runs without lock, footer or progress timer).
  struct UserInterface {
    std::function<void(bool enabled)> setEnabled;
    // An empty title ends the progress display.
    std::function<void(const std::wstring& title, const std::wstring& detail, float fraction)> setProgress;
    std::function<void(int handle, std::function<void()> callback)> addWaitHandle;
    std::function<void(int handle)> removeWaitHandle;
    std::function<void()> showCompleteBalloon;
    // A new export takes away the balloon of the last one.
    std::function<void()> removeCompleteBalloon;
  };
  static void setUserInterface(UserInterface ui);
  static UserInterface getUserInterface();

  // The footer's detail text for the progress values (elapsed in milliseconds).
  static std::wstring makeProgressText(std::uint32_t done, std::uint32_t total, std::uint64_t elapsedMs);
  static std::uint64_t getTickCount();

  bool isRunning() const;
  std::shared_ptr<OutputFile> getRunningJob() const;
  OutputReadAhead& getReadAhead() { return readAhead_; }
  // The renderer of the export's frames: the render workers, unless another is set (null: back to
  // the render workers).
  void setRenderSource(OutputRenderSource* source) { readAhead_.source = source ? source : renderSource_.get(); }
  Worker::WorkerThread& getWorker() { return worker_; }

private:
  void runOutputTask(const std::shared_ptr<OutputFile>& job);
  void notifyComplete();
  static void showRegisterError(const char* className, const std::exception& e);
  static System::ServiceHolder<OutputService>& holder();

  std::int32_t counter_ = 0;
  std::vector<std::shared_ptr<OutputPlugin>> plugins_;
  Worker::WorkerThread worker_{"OutputFileWorker"};
  mutable std::mutex jobMutex_;
  std::shared_ptr<OutputFile> job_;
  Sync::Timer timer_;
  bool timerWatched_ = false;
  OutputReadAhead readAhead_;
  Media::SoundPlayer sound_;
  std::unique_ptr<OutputRenderSource> renderSource_;
};

} // namespace Plugin
