#pragma once
// Pictures that a crowded timeline repeats hundreds of times a row: object names and the gradient
// bodies of narrow objects. Each is drawn once by the painter's own text and gradient code into a
// transparent image and then copied, which gives the pixels of drawing it in place (source-over
// of a premultiplied copy is the blend the direct drawing does) at a fraction of the cost.
// Everything that shapes a picture is part of its key, so nothing goes stale.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Component {

class TimelinePaintCache {
public:
  // Names wider than this and bodies wider than kMaxBodyWidth are drawn in place.
  static constexpr int kMaxNameWidth = 1024;
  static constexpr int kMaxBodyWidth = 64;

  // Off: every caller draws in place (the reference the copies are checked against).
  bool enabled = true;

  // The laid-out name (shared by the in-place drawing).
  const QStaticText& text(const std::wstring& name);
  // The font, painter hints and height of the names that follow (a change drops the images).
  void setNameStyle(const QFont& font, QPainter::RenderHints hints, int height);
  // The name drawn with its top-left corner at (0, 0) in the colour and the name style, as wide
  // as its pixels reach; null when it is wider than kMaxNameWidth.
  const QImage* name(const std::wstring& name, QRgb colour);
  // A body of the size filled with a horizontal gradient from `first` to `last`; null when it is
  // wider than kMaxBodyWidth.
  const QImage* body(const QColor& first, const QColor& last, int width, int height);

  void clear();

private:
  struct NameKey {
    std::wstring text;
    QRgb colour;
    bool operator==(const NameKey& o) const { return colour == o.colour && text == o.text; }
  };
  struct NameHash {
    std::size_t operator()(const NameKey& k) const noexcept;
  };
  struct Name {
    QImage image; // null: too wide to keep
  };

  std::unordered_map<std::wstring, QStaticText> texts_;
  std::unordered_map<NameKey, Name, NameHash> names_;
  struct BodyKey {
    quint64 first, last; // QRgba64
    int width, height;
    bool operator==(const BodyKey& o) const = default;
  };
  struct BodyHash {
    std::size_t operator()(const BodyKey& k) const noexcept;
  };
  std::unordered_map<BodyKey, QImage, BodyHash> bodies_;
  // The font, hints and height the name images are drawn with.
  QFont font_;
  QString fontKey_;
  QPainter::RenderHints hints_;
  int nameHeight_ = -1;
  std::size_t nameBytes_ = 0;
};

} // namespace Component
