/*
 * Accounts for the time a frame's scripts take: startRun turns what is left of the limit into a
 * deadline for one run, and endRun adds the time taken to an atomic total. A budget given another
 * as timeOf spends that one's time but asks its own abandoned callback. Scope swaps the thread's
 * current budget and restores the earlier one, so scopes nest.
 */
#include "Plugin/Script/ScriptFrameBudget.h"

#include <utility>

#include "System/Log.h"

namespace Plugin {
namespace {

std::atomic<std::int64_t> gFrameTimeMs{5000};
thread_local std::shared_ptr<ScriptFrameBudget> tCurrent;

} // namespace

ScriptFrameBudget::ScriptFrameBudget(std::function<bool()> abandoned, std::shared_ptr<ScriptFrameBudget> timeOf)
    : abandoned_(std::move(abandoned)), timeOf_(std::move(timeOf))
{}

void ScriptFrameBudget::setFrameTime(std::chrono::milliseconds time) { gFrameTimeMs = time.count(); }
std::chrono::milliseconds ScriptFrameBudget::frameTime() { return std::chrono::milliseconds(gFrameTimeMs.load()); }

const std::shared_ptr<ScriptFrameBudget>& ScriptFrameBudget::current() { return tCurrent; }

ScriptFrameBudget::Scope::Scope(std::shared_ptr<ScriptFrameBudget> budget) : saved_(std::exchange(tCurrent, budget)) {}

ScriptFrameBudget::Scope::~Scope() { tCurrent = std::move(saved_); }

std::int64_t ScriptFrameBudget::startRun(std::int64_t now)
{
  if (abandoned())
    return 0;
  ScriptFrameBudget& frame = time();
  // The limit is in milliseconds, the spent time in nanoseconds: with 5000 ms and 4,999,000,000 ns
  // spent, the run gets 1,000,000 ns.
  const std::int64_t left = gFrameTimeMs.load() * 1000000 - frame.spent_.load();
  if (left > 0)
    return now + left;
  if (!frame.told_.exchange(true))
    System::Log::warn("Plugin::ScriptFrameBudget::startRun",
                      "the script time of the frame (%lld ms) is used up: its further scripts are skipped",
                      static_cast<long long>(gFrameTimeMs.load()));
  return 0;
}

void ScriptFrameBudget::endRun(std::int64_t start, std::int64_t now)
{
  if (now > start)
    time().spent_.fetch_add(now - start);
}

} // namespace Plugin
