/*
 * Finds the running program and the user's configuration folder from the system and the
 * environment.
 */
#include "Platform/UserFolders.h"

#include <cstdlib>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

namespace Platform {

std::string executablePath()
{
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) {
    return {};
  }
  // readlink writes no terminator, so the length has to come from n.
  return std::string(buf, static_cast<size_t>(n));
}

std::string userConfigDirectory()
{
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored, and HOME is tried instead.
  if (xdg && xdg[0] == '/') {
    return xdg;
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!home || !*home) {
    return {};
  }
  return std::string(home) + "/.config";
}

} // namespace Platform
