/*
 * Keeps three maps of prepared drawing data: laid-out texts, name images built from those texts,
 * and gradient bodies. A lookup returns the stored entry or draws and stores it, and a map that
 * reaches its limit is emptied whole instead of entry by entry. Returned references and pointers
 * therefore last only until a later call empties that map. setNameStyle must come before name,
 * which returns null while no positive height is set.
 */
#include "Component/Timeline/TimelinePaintCache.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <algorithm>
#include <cmath>
#include <functional>

namespace Component {

namespace {

constexpr std::size_t kMaxTexts = 4096;
constexpr std::size_t kMaxNameBytes = std::size_t(16) << 20;
constexpr std::size_t kMaxBodies = 1024;

// The result depends on the order of mixing, so a gradient and its reverse normally hash
// differently.
std::size_t mix(std::size_t seed, std::size_t v)
{
  return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

} // namespace

std::size_t TimelinePaintCache::NameHash::operator()(const NameKey& k) const noexcept
{
  return mix(std::hash<std::wstring>()(k.text), k.colour);
}

std::size_t TimelinePaintCache::BodyHash::operator()(const BodyKey& k) const noexcept
{
  std::size_t h = mix(std::size_t(k.first), std::size_t(k.last));
  return mix(mix(h, std::size_t(k.width)), std::size_t(k.height));
}

const QStaticText& TimelinePaintCache::text(const std::wstring& name)
{
  auto it = texts_.find(name);
  if (it != texts_.end())
    return it->second;
  if (texts_.size() >= kMaxTexts)
    texts_.clear();
  QStaticText text(QString::fromStdWString(name));
  text.setTextFormat(Qt::PlainText);
  text.setPerformanceHint(QStaticText::AggressiveCaching);
  return texts_.emplace(name, std::move(text)).first->second;
}

void TimelinePaintCache::setNameStyle(const QFont& font, QPainter::RenderHints hints, int height)
{
  QString key = font.key();
  // Name keys hold only text and colour, so a change of any of these three must drop all images.
  // Layouts in texts_ are kept.
  if (key == fontKey_ && hints == hints_ && height == nameHeight_)
    return;
  names_.clear();
  nameBytes_ = 0;
  font_ = font;
  fontKey_ = std::move(key);
  hints_ = hints;
  nameHeight_ = height;
}

const QImage* TimelinePaintCache::name(const std::wstring& name, QRgb colour)
{
  const int height = nameHeight_;
  const QFont& font = font_;
  if (height <= 0)
    return nullptr;
  NameKey k{name, colour};
  auto it = names_.find(k);
  // A stored null image records that the name was too wide, so it is not measured again.
  if (it != names_.end())
    return it->second.image.isNull() ? nullptr : &it->second.image;
  // Checked before the new image is added, so the total can pass the limit by one image before the
  // next miss empties the map.
  if (nameBytes_ > kMaxNameBytes) {
    names_.clear();
    nameBytes_ = 0;
  }
  const QStaticText& laid = text(name);
  // every pixel the glyphs can touch when drawn at (0, 0), and the advance
  const QRectF ink = QFontMetricsF(font).boundingRect(laid.text());
  // Glyphs can reach beyond the advance, so the larger of the two extents counts. A right edge of
  // 57.3 gives 58 + 2 = 60 pixels; at height 20 that adds 4800 bytes to nameBytes_.
  const double right = std::max(ink.right(), laid.size().width());
  Name entry;
  if (right >= 0 && right < kMaxNameWidth) {
    const int width = std::max(1, int(std::ceil(right)) + 2);
    entry.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    entry.image.fill(Qt::transparent);
    QPainter p(&entry.image);
    p.setRenderHints(hints_);
    p.setFont(font);
    p.setPen(QColor::fromRgba(colour));
    p.drawStaticText(0, 0, laid);
    // The painter has to finish before the image it draws on is moved into the map.
    p.end();
    nameBytes_ += entry.image.sizeInBytes();
  }
  auto placed = names_.emplace(std::move(k), std::move(entry)).first;
  return placed->second.image.isNull() ? nullptr : &placed->second.image;
}

const QImage* TimelinePaintCache::body(const QColor& first, const QColor& last, int width, int height)
{
  if (width <= 0 || height <= 0 || width > kMaxBodyWidth)
    return nullptr;
  // The colours enter the key with 16 bits per channel, so shades that differ only below 8 bits
  // get separate images.
  const BodyKey k{quint64(first.rgba64()), quint64(last.rgba64()), width, height};
  auto it = bodies_.find(k);
  if (it != bodies_.end())
    return &it->second;
  if (bodies_.size() >= kMaxBodies)
    bodies_.clear();
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QLinearGradient g(0, 0, 1, 0);
  // In object mode the gradient runs from 0 to 1 across the filled rectangle, so the same two
  // points fit any width.
  g.setCoordinateMode(QGradient::ObjectMode);
  g.setColorAt(0, first);
  g.setColorAt(1, last);
  QPainter p(&image);
  p.fillRect(QRectF(0, 0, width, height), QBrush(g));
  p.end();
  return &bodies_.emplace(k, std::move(image)).first->second;
}

void TimelinePaintCache::clear()
{
  texts_.clear();
  names_.clear();
  bodies_.clear();
  nameBytes_ = 0;
  fontKey_.clear();
  // With the height at -1, name returns null until setNameStyle is called again; the mismatch also
  // makes that call store its style anew.
  nameHeight_ = -1;
}

} // namespace Component
