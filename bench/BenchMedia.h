#pragma once
// What the media benches share: the services that open media files through the readers, and the
// kernel's memory figures of the process.
#include <fstream>
#include <string>

#include "Cache/CacheService.h"
#include "Plugin/InputService.h"

namespace Bench {

// The input and cache services alone: enough to open files through the input service.
struct InputServices {
  InputServices()
  {
    Plugin::InputService::acquire();
    Cache::CacheService::acquire();
  }
  ~InputServices()
  {
    Cache::CacheService::release();
    Plugin::InputService::release();
  }
};

// The kernel's figure of this process in kB ("VmRSS", "VmHWM"); -1 when it has none.
inline long statusKb(const std::string& key)
{
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) {
      return std::stol(line.substr(key.size() + 1));
    }
  }
  return -1;
}

} // namespace Bench
