/*
 * Opens a web address or local path through a replaceable function, falling back to the desktop's
 * handler while none is set.
 */
#include "Platform/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace Platform {
namespace {
std::function<bool(const QUrl&)>& opener()
{
  // The function-local static is created on first use, so its setup does not depend on
  // initialisation order between source files.
  static std::function<bool(const QUrl&)> f;
  return f;
}
} // namespace

bool shellOpen(const std::wstring& target)
{
  const QString text = QString::fromStdWString(target);
  const QUrl url = text.startsWith("http://") || text.startsWith("https://") ? QUrl(text) : QUrl::fromLocalFile(text);
  if (opener())
    return opener()(url);
  return QDesktopServices::openUrl(url);
}

void setShellOpener(std::function<bool(const QUrl&)> f) { opener() = std::move(f); }

} // namespace Platform
