/*
 * Makes the interface fonts from the [Font] settings when they are first needed and measures text
 * with them. Each list entry holds a generator that reads its key only when it runs; a settings
 * reload resets the whole list, so the next use reads the new values.
 */
#include "Resource/TextFormat.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <cmath>

#include "Setting/SettingService.h"

namespace Resource {
namespace {

// Indexed by Entry, so both orders must match; ControlSmall's slot is empty because it borrows
// Control's key.
const char* const kKeys[TextFormatList::Count] = {
    "Control", "", "EditControl", "LayerObject", "PreviewTime", "TimeGauge", "LevelMeter", "Footer", "TextEdit", "Log"};

System::IniFile::VALUE& fontValue(const char* key)
{
  Setting::SettingService* s = Setting::SettingService::Get();
  if (!s)
    return const_cast<System::IniFile::VALUE&>(System::IniFile::emptyValue());
  return s->styleConf.getOrCreateValue("Font", key);
}

// "size[,family]" of a [Font] key; the size is strict.
std::pair<std::wstring, float> readFont(const char* key)
{
  const System::IniFile::VALUE& v = fontValue(key);
  // "12,Serif" gives size 12 and Serif, while "12" alone takes DefaultFamily, with the literal
  // below as its fallback.
  const auto parts = v.split(",");
  const float size = parts.empty() ? v.toFloat() : parts[0].toFloat();
  std::wstring family;
  if (parts.size() > 1)
    family = parts[1].toString();
  else
    family = fontValue("DefaultFamily").toString(L"Yu Gothic UI");
  return {family, size};
}

const bool g_registered = [] {
  Setting::SettingService::addListener([](Setting::SettingService&) { TextFormatList::shared().reset(); });
  return true;
}();

} // namespace

QFont TextFormat::create(const std::wstring& family, float size)
{
  QFont f(QString::fromStdWString(family));
  // Qt needs a pixel size above 0, so 0.4, which rounds to 0, is raised to 1; 9.6 becomes 10.
  f.setPixelSize(std::max(1, int(std::lround(size))));
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

void TextFormat::reset()
{
  font_.release();
  // 0 marks the height as not measured, so getLineHeight() asks the new font.
  lineHeight_ = 0;
}

std::wstring TextFormat::getName() { return QFontInfo(font()).family().toStdWString(); }

float TextFormat::getLineHeight()
{
  if (lineHeight_ == 0)
    lineHeight_ = float(QFontMetricsF(font()).lineSpacing());
  return lineHeight_;
}

int TextFormat::getTextWidth(const std::wstring& text)
{
  return int(std::ceil(getSize(QString::fromStdWString(text)).width()));
}

QSizeF TextFormat::getSize(const QString& text)
{
  const QFontMetricsF fm(font());
  double w = 0;
  int lines = 0;
  // Splitting keeps empty parts, so an empty text is one line high and a trailing line feed adds a
  // line.
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    w = std::max(w, fm.horizontalAdvance(line));
    ++lines;
  }
  return {w, lines * fm.lineSpacing()};
}

QString TextFormat::trim(const QString& text, int width)
{
  return QFontMetricsF(font()).elidedText(text, Qt::ElideRight, std::max(0, width));
}

TextFormatList::TextFormatList()
{
  for (int i = 0; i < Count; ++i) {
    formats_[i].setGenerator([i](std::unique_ptr<QFont>* out) {
      // A Control size of 15 gives 12 here.
      if (i == ControlSmall) {
        auto [family, size] = readFont(kKeys[Control]);
        *out = std::make_unique<QFont>(TextFormat::create(family, size * 0.8f));
      } else {
        auto [family, size] = readFont(kKeys[i]);
        *out = std::make_unique<QFont>(TextFormat::create(family, size));
      }
    });
  }
}

void TextFormatList::reset()
{
  for (auto& f : formats_)
    f.reset();
}

const char* TextFormatList::key(int entry) { return kKeys[entry]; }

TextFormatList& TextFormatList::shared()
{
  static TextFormatList list;
  // The routine calls shared() only when the application object is destroyed, after this
  // initialiser has finished, so it does not re-enter it.
  static const bool cleanup = [] {
    // fonts go before the application that made them
    qAddPostRoutine([] { TextFormatList::shared().reset(); });
    return true;
  }();
  (void)cleanup;
  (void)g_registered;
  return list;
}

} // namespace Resource
