#pragma once
// The text formats of the user interface, named by the keys of the [Font] section of style.conf
// ("size" or "size,family"; the family defaults to DefaultFamily), made on first use. Lines break
// only at line feeds: a format never wraps.
#include <QFont>
#include <QSizeF>
#include <QString>
#include <array>
#include <string>

#include "Media/Draw/ComResource.h"

namespace Resource {

class TextFormat {
public:
  TextFormat() = default;
  TextFormat(const TextFormat&) = delete;
  TextFormat& operator=(const TextFormat&) = delete;

  void setGenerator(Media::ComResource<QFont>::Generator generator) { font_.setGenerator(std::move(generator)); }
  // The font, made now when it does not exist yet (a bad [Font] value throws and is tried again).
  const QFont& font() { return font_.get(); }
  operator const QFont&() { return font(); }
  bool created() const { return font_.created(); }
  // Forgets the font and the measured line height (the settings were loaded again).
  void reset();

  std::wstring getName();
  // Height of one line, measured once.
  float getLineHeight();
  // Width of the text, rounded up to a whole pixel.
  int getTextWidth(const std::wstring& text);
  // Width and height of the laid-out text (width of the longest line, one line height per line).
  QSizeF getSize(const QString& text);
  // The text cut with an ellipsis so that it fits the width (a negative width counts as 0).
  QString trim(const QString& text, int width);

  // A font of that family and size (pixels, rounded to whole pixels).
  static QFont create(const std::wstring& family, float size);

private:
  Media::ComResource<QFont> font_;
  float lineHeight_ = 0;
};

class TextFormatList {
public:
  enum Entry {
    Control,
    ControlSmall,
    EditControl,
    LayerObject,
    PreviewTime,
    TimeGauge,
    LevelMeter,
    Footer,
    TextEdit,
    Log,
    Count
  };
  TextFormatList();
  TextFormatList(const TextFormatList&) = delete;
  TextFormatList& operator=(const TextFormatList&) = delete;

  TextFormat& operator[](int entry) { return formats_[entry]; }
  void reset();
  // The [Font] key of an entry (none for ControlSmall, which is Control's family at 0.8 its size).
  static const char* key(int entry);
  // The formats of the whole program; they follow style.conf each time the settings are loaded.
  static TextFormatList& shared();

private:
  std::array<TextFormat, Count> formats_;
};

// Mix-in of classes that draw text with the shared formats.
class FontResource {
public:
  FontResource() : fontList(&TextFormatList::shared()) {}
  TextFormatList* fontList;
};

} // namespace Resource
