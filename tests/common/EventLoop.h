#pragma once
// Runs the UI thread's event loop until a condition holds or the time is up.
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport {

inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline void pumpFor(int ms)
{
  pumpUntil([] { return false; }, ms);
}

} // namespace TestSupport
