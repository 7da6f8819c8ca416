/*
 * Runs one file export at a time, started and ended on the UI thread. outputFile gets a job from
 * the chosen writer, queues it on the worker and locks the interface; the worker saves and then
 * posts a command whose handler calls outputFileEnd, which cleans up and reports the result. A
 * non-null job_, guarded by jobMutex_, is what marks an export as running, and the job itself
 * carries progress and outcome between the threads.
 */
#include "Plugin/OutputService.h"

#include <chrono>

#include "Dialog/MessageBox.h"
#include "Edit/EditService.h"
#include "Event/EventService.h"
#include "Plugin/File/AviFileSave.h"
#include "Plugin/File/JpgFileSave.h"
#include "Plugin/File/PngFileSave.h"
#include "Plugin/File/SequentialFileSave.h"
#include "Plugin/Host/ExternalOutputPlugin.h"
#include "Plugin/Host/PluginFiles.h"
#include "Plugin/OutputRenderSource.h"
#include "Plugin/RenderWorkerSource.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

System::ServiceHolder<OutputService>& OutputService::holder()
{
  static System::ServiceHolder<OutputService> h;
  return h;
}

OutputService& OutputService::acquire() { return holder().acquire(); }
void OutputService::release() { holder().release(); }
OutputService* OutputService::Get() { return holder().get(); }

OutputService& OutputService::require()
{
  OutputService* service = Get();
  if (!service)
    throw System::makeException("Plugin::OutputService::require", "output service not created.");
  return *service;
}

OutputService::OutputService() : renderSource_(std::make_unique<RenderWorkerSource>())
{
  readAhead_.source = renderSource_.get();
  registerPlugin<AviFileSave>("Plugin::AviFileSave");
  registerPlugin<PngFileSave>("Plugin::PngFileSave");
  registerPlugin<JpgFileSave>("Plugin::JpgFileSave");
  registerPlugin<SequentialFileSave>("Plugin::SequentialFileSave");
  // The installation's own output plug-ins, then the trusted ones of "%Plugin%".
  for (const PluginFile& file : findPluginFiles(L"tvo2")) {
    // Each plug-in has its own try, so one that fails to load does not keep the next from
    // registering.
    try {
      registerPlugin(std::make_shared<ExternalOutputPlugin>(file.path));
    } catch (const std::exception& e) {
      showRegisterError("class Plugin::ExternalOutputPlugin", e);
    }
  }
  if (Event::EventService* events = Event::EventService::Get())
    events->setCommandHandler(Event::OutputFileEnd, [](std::intptr_t) {
      // The service is looked up when the command arrives, not captured, so a late command finds
      // none and does nothing.
      if (OutputService* service = OutputService::Get())
        service->outputFileEnd();
    });
}

OutputService::~OutputService()
{
  if (Event::EventService* events = Event::EventService::Get())
    events->setCommandHandler(Event::OutputFileEnd, nullptr);
  // The loaders must stop before the members are destroyed: renderSource_ is declared after
  // readAhead_ and so goes first. Stopping them also wakes a save that waits for a frame, so it
  // can move on before the worker is stopped.
  readAhead_.audio.stop();
  readAhead_.video.stop();
  {
    std::lock_guard<std::mutex> lock(jobMutex_);
    job_.reset();
  }
  worker_.stop();
  // The callback holds a plain this, so the handle is taken out of the window layer while the
  // timer still exists.
  if (timerWatched_)
    if (const UserInterface ui = getUserInterface(); ui.removeWaitHandle)
      ui.removeWaitHandle(timer_.getHandle());
  plugins_.clear();
}

void OutputService::showRegisterError(const char* className, const std::exception& e)
{
  Dialog::showError("failed to register output plugin. [%s]\n\n%s", className, e.what());
}

void OutputService::registerPlugin(std::shared_ptr<OutputPlugin> writer)
{
  System::Log::infoWide("Plugin::OutputService::registerPlugin", L"register output plugin [%ls]", writer->name.c_str());
  plugins_.push_back(writer);
  // Nothing leaves plugins_ before the destructor, so this index is also the writer's place in the
  // list.
  const std::int32_t index = counter_++;
  writer->setOrder(index);
}

bool OutputService::isRunning() const
{
  std::lock_guard<std::mutex> lock(jobMutex_);
  return job_ != nullptr;
}

std::shared_ptr<OutputFile> OutputService::getRunningJob() const
{
  std::lock_guard<std::mutex> lock(jobMutex_);
  return job_;
}

std::uint64_t OutputService::getTickCount()
{
  // A steady clock does not follow changes of the system time; only differences between two values
  // mean anything.
  return std::uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void OutputService::outputFile(std::int32_t index)
{
  constexpr const char* place = "Plugin::OutputService::outputFile";
  if (index < 0 || std::size_t(index) >= plugins_.size())
    throw System::makeException(place, "not found output plugin.");
  if (isRunning())
    return;
  std::shared_ptr<OutputFile> job = plugins_[std::size_t(index)]->createOutputFile();
  if (!job)
    return;
  System::Log::infoWide(place, L"export file start : %ls", job->path.c_str());
  {
    // The job is set before the task is queued, because outputFileEnd and updateProgress return at
    // once when there is none.
    std::lock_guard<std::mutex> lock(jobMutex_);
    job_ = job;
  }
  job->startTick = getTickCount();
  // The task holds its own reference, so the job outlives a reset of job_ while it is being saved.
  worker_.pushTask(0, [this, job] { runOutputTask(job); });
  const UserInterface ui = getUserInterface();
  if (ui.removeCompleteBalloon)
    ui.removeCompleteBalloon();
  setUiEnabled(false);
  updateProgress();
  timer_.setInterval(500);
  if (ui.addWaitHandle) {
    ui.addWaitHandle(timer_.getHandle(), [this] {
      timer_.acknowledge();
      updateProgress();
    });
    timerWatched_ = true;
  }
}

void OutputService::runOutputTask(const std::shared_ptr<OutputFile>& job)
{
  try {
    if (!job->save())
      job->failed = true;
  } catch (const OutputCancelled&) {
    // A frame the cancel left unrendered ended the writer: the cancel is the end.
  } catch (const std::exception& e) {
    job->failed = true;
    job->reported = Dialog::postException(e);
  }
  // The end is posted, not called: outputFileEnd waits for this worker's tasks and would wait for
  // itself here.
  Event::EventService* events = Event::EventService::Get();
  if (!events || !events->postCommand(Event::OutputFileEnd))
    System::Log::error("Plugin::OutputService::runOutputTask", "export end could not be posted.");
}

void OutputService::outputFileEnd()
{
  constexpr const char* place = "Plugin::OutputService::outputFileEnd";
  std::shared_ptr<OutputFile> job = getRunningJob();
  if (!job)
    return;
  // The save asks for the frames, so it is waited for first, then the renders. Emptying the caches
  // earlier would let a late store leave an old frame for the next export.
  worker_.waitTasks();
  OutputRenderSource* source = readAhead_.source.load();
  if (source) {
    source->waitVideo();
    source->waitAudio();
  }
  readAhead_.video.clear();
  readAhead_.audio.clear();

  timer_.clear();
  const UserInterface ui = getUserInterface();
  if (timerWatched_ && ui.removeWaitHandle)
    ui.removeWaitHandle(timer_.getHandle());
  timerWatched_ = false;
  if (ui.setProgress)
    ui.setProgress(L"", L"", 0.0f);
  setUiEnabled(true);

  // Cancel is tested before failure, so a save that returned false because of a cancel shows no
  // error.
  if (job->isCancelled()) {
    System::Log::info(place, "export file cancel");
  } else if (job->failed) {
    // The failure is the end: no balloon, no sound, never "complete".
    if (!job->reported)
      Dialog::showError(L"%ls", L"ファイル出力に失敗しました");
    System::Log::info(place, "export file failed");
  } else {
    if (job->notify)
      notifyComplete();
    System::Log::info(place, "export file complete");
  }
  // Cleared last, so outputFile still refuses a new export while the error box is open.
  std::lock_guard<std::mutex> lock(jobMutex_);
  job_.reset();
}

void OutputService::notifyComplete()
{
  // An exception leaving here would skip the reset of job_, and isRunning would stay true.
  try {
    if (const UserInterface ui = getUserInterface(); ui.showCompleteBalloon)
      ui.showCompleteBalloon();
    Edit::EditService* edit = Edit::EditService::Get();
    const std::wstring sound = edit ? edit->OutputCompleteSoundFile : std::wstring();
    if (!sound.empty())
      sound_.playFile(sound, "Plugin::OutputService::outputFileEnd");
  } catch (const std::exception&) {
    // Logged by the exception's builder; the notification just ends.
  }
}

std::wstring OutputService::makeProgressText(std::uint32_t done, std::uint32_t total, std::uint64_t elapsedMs)
{
  const double fraction = total ? double(done) / double(total) : 0.0;
  wchar_t text[512];
  // The estimate waits for 15 seconds and 15 frames, which also keeps both divisors above zero.
  // With 150 of 600 frames after 30000 ms, 450 * 30000 / 150000 gives 90 seconds left, at 5 fps.
  // The min keeps the unsigned subtraction from wrapping when done passes total.
  if (elapsedMs > 14999 && done > 14) {
    const double remaining = double(total - std::min(done, total)) * double(elapsedMs) / (double(done) * 1000.0);
    const double fps = double(done) * 1000.0 / double(elapsedMs);
    std::swprintf(text, 512, L"%3.2f%% (%d/%d) | RemainingTime %ls (%1.2ffps)", fraction * 100.0, int(done), int(total),
                  System::formatTimeSeconds(remaining).c_str(), fps);
  } else {
    std::swprintf(text, 512, L"%3.2f%% (%d/%d)", fraction * 100.0, int(done), int(total));
  }
  return text;
}

void OutputService::updateProgress()
{
  std::shared_ptr<OutputFile> job = getRunningJob();
  if (!job)
    return;
  const std::uint32_t total = job->framesTotal;
  const std::uint32_t done = job->framesDone;
  const std::uint64_t now = getTickCount();
  const std::uint64_t start = job->startTick;
  // A start that is not in the past counts as zero elapsed, since the unsigned difference would
  // wrap.
  const std::wstring detail = makeProgressText(done, total, now > start ? now - start : 0);
  if (const UserInterface ui = getUserInterface(); ui.setProgress)
    ui.setProgress(L"ファイル出力中", detail, total ? float(double(done) / double(total)) : 0.0f);
}

} // namespace Plugin
