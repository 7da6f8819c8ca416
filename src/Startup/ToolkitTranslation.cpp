/*
 * Keeps at most one Qt translator installed, chosen by the interface language. Loading first
 * removes the previous one, so a failed load leaves Qt's built-in texts.
 */
#include "Startup/ToolkitTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "System/Log.h"
#include "Translate/TranslateService.h"

namespace Startup {
namespace {

std::unique_ptr<QTranslator>& installed()
{
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

QLocale interfaceLocale()
{
  Translate::TranslateService* translate = Translate::TranslateService::Get();
  // No active language file means the built-in Japanese texts.
  if (!translate || !Translate::TranslateService::isActive())
    return QLocale(QLocale::Japanese, QLocale::Japan);
  const QLocale named(QString::fromStdWString(translate->Language));
  // QLocale falls back to the C locale for a name it does not know: "ko_KR" is used as named, an
  // unknown name gives the system's locale.
  return named.language() != QLocale::C ? named : QLocale::system();
}

} // namespace

void loadToolkitTranslation()
{
  unloadToolkitTranslation();
  if (!QCoreApplication::instance())
    return;
  auto translator = std::make_unique<QTranslator>();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale locale = interfaceLocale();
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    if (locale.language() != QLocale::English)
      System::Log::info("Startup::loadToolkitTranslation", "no toolkit translation for %s in %s",
                        locale.name().toUtf8().constData(), folder.toUtf8().constData());
    return;
  }
  // Qt does not take ownership, so the translator is kept in installed() afterwards.
  QCoreApplication::installTranslator(translator.get());
  installed() = std::move(translator);
}

void unloadToolkitTranslation()
{
  // Removed from the application before it is destroyed.
  if (installed() && QCoreApplication::instance())
    QCoreApplication::removeTranslator(installed().get());
  installed().reset();
}

} // namespace Startup
