/*
 * Reads and writes text, and writes images, through Qt's clipboard. Each method first asks open()
 * for the clipboard and gives false when there is none; open() logs that failure and, for the two
 * writers, also shows it.
 */
#include "System/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "Dialog/MessageBox.h"
#include "System/Exception.h"

namespace System {
namespace {

QClipboard* open(bool showFailure)
{
  // Without a QGuiApplication there is no clipboard to ask for, so the type is checked before the
  // static call.
  QClipboard* clipboard =
      qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
  if (!clipboard) {
    // makeLastErrorException() takes its reason from errno, and no system call has set one here.
    errno = ENOTSUP;
    const std::runtime_error e = makeLastErrorException("QGuiApplication::clipboard", "System::Clipboard::Clipboard");
    if (showFailure) {
      Dialog::showExceptionReport(e);
    }
  }
  return clipboard;
}

} // namespace

bool Clipboard::getText(std::wstring& text)
{
  QClipboard* clipboard = open(false);
  if (!clipboard) {
    return false;
  }
  const QMimeData* data = clipboard->mimeData();
  if (!data || !data->hasText()) {
    return false;
  }
  text = clipboard->text().toStdWString();
  return true;
}

bool Clipboard::setText(const std::wstring& text)
{
  QClipboard* clipboard = open(true);
  if (!clipboard) {
    return false;
  }
  clipboard->setText(QString::fromStdWString(text));
  return true;
}

bool Clipboard::setImage(int width, int height, int rowPitch, int dxgiFormat, const void* pixels)
{
  // A row needs four bytes per pixel: width 100 needs a rowPitch of at least 400, and padding
  // beyond that is allowed.
  if ((dxgiFormat != 87 && dxgiFormat != 88) || width <= 0 || height <= 0 || !pixels || rowPitch < width * 4) {
    return false;
  }
  QClipboard* clipboard = open(true);
  if (!clipboard) {
    return false;
  }
  // B, G, R, A bytes in memory are the toolkit's 32-bit ARGB on little-endian machines.
  const QImage view(static_cast<const uchar*>(pixels), width, height, rowPitch,
                    dxgiFormat == 87 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  // The view only borrows the caller's pixels, so the clipboard gets a deep copy that outlives
  // them.
  clipboard->setImage(view.copy());
  return true;
}

} // namespace System
