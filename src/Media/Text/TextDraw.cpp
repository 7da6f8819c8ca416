/*
 * Turns tagged text into images by laying it out glyph by glyph. A pass starts with beginLayout
 * and then repeats layoutLine, pushLine and advanceLine. The first pass has no painter and leaves
 * line records, extents and margins behind; later passes read them to align lines and place
 * glyphs, so nothing can be drawn before measuring is done. Tags met on the way change the pen,
 * font, colours and the running time that decides which glyphs are shown. Painted glyphs go
 * through a cache shared by all TextDraw objects, and finished canvases are uploaded as half-float
 * textures.
 */
#include "Media/Text/TextDraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <QtCore/qfloat16.h>

#include "Media/Draw/StrokeStyle.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Resource/StrokeStyleList.h"
#include "Setting/SettingService.h"

namespace Media {
namespace {

// A colour field of six hexadecimal digits.
bool isHexColor(const std::wstring& field)
{
  return field.size() == 6 && std::all_of(field.begin(), field.end(), [](wchar_t c) {
           return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
         });
}

// A number of a tag; false when it cannot be converted.
bool toNumber(const std::wstring& text, double& value)
{
  try {
    size_t used = 0;
    // stod stops at the first character that does not fit, so "1.2.3" gives 1.2, while a lone "."
    // throws and ends in false.
    value = std::stod(text, &used);
    return used > 0 && std::isfinite(value);
  } catch (const std::exception&) {
    return false;
  }
}

// The default stroke: flat caps, miter joins, miter limit 10 (half-widths; Qt counts widths).
const StrokeStyle& defaultStroke()
{
  static const StrokeStyle style{Qt::FlatCap, Qt::MiterJoin, 10.0f, Qt::SolidLine, {}};
  return style;
}

QColor toQColor(const ColorF& c, float alphaFactor = 1.0f)
{
  return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
                          std::clamp(c.a * alphaFactor, 0.0f, 1.0f));
}

QPen makePen(const QColor& color, float width, const StrokeStyle& style)
{
  QPen pen(QBrush(color), width, Qt::SolidLine, style.cap, style.join);
  // The limit is halved to go from half-widths to widths: the default 10 becomes 5.
  pen.setMiterLimit(style.miterLimit * 0.5);
  return pen;
}

// Glyph images by face, glyph, pen, colours and the origin's sixteenth of a pixel, up to a budget.
struct GlyphImageKey {
  const void* face;
  uint32_t glyph;
  float size, outline, shadow;
  int cap, join;
  quint64 first, second;
  int fx, fy;
  auto operator<=>(const GlyphImageKey&) const = default;
};

struct GlyphImage {
  QImage image;
  int left = 0, top = 0;
  bool tooLarge = false;
};

// Keeps drawn glyphs for reuse across objects and threads. The lock is not held while make runs,
// so two threads may draw the same glyph at once; emplace then keeps the first image, and bytes_
// grows only for an entry really inserted. Results are returned by value, so an image in use
// outlives a clearing of the map.
class GlyphImageCache {
public:
  template <class Make>
  GlyphImage find(const GlyphImageKey& key, Make make)
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = images_.find(key);
      if (it != images_.end())
        return it->second;
    }
    GlyphImage g = make();
    std::lock_guard<std::mutex> lock(mutex_);
    // The flat 64 bytes make entries without an image count too, so blank glyphs cannot pile up
    // outside the budget.
    const size_t bytes = size_t(std::max<qsizetype>(g.image.sizeInBytes(), 0)) + 64;
    // There is no eviction by age: when the next image would pass 16 MiB, the whole map is dropped
    // and filled afresh.
    if (bytes_ + bytes > kBudget) {
      images_.clear();
      bytes_ = 0;
    }
    if (images_.emplace(key, g).second)
      bytes_ += bytes;
    return g;
  }

private:
  static constexpr size_t kBudget = 16u << 20;
  std::mutex mutex_;
  std::map<GlyphImageKey, GlyphImage> images_;
  size_t bytes_ = 0;
};

GlyphImageCache& glyphImages()
{
  static GlyphImageCache cache;
  return cache;
}

} // namespace

// params_ is declared before tags_, so the scanner is built from the text already moved into
// params_. Swapping the two members would break this.
TextDraw::TextDraw(Params params) : params_(std::move(params))
{
  if (params_.fontName.empty())
    params_.fontName = Setting::SettingService::getDefaultFontFamily();
}

TextDraw::~TextDraw() = default;

void TextDraw::setFont(const std::wstring& name, float size, float outline, bool bold, bool italic, bool strike)
{
  if (!std::isfinite(size))
    size = params_.size;
  // Relative size tags can multiply up step by step; the clamp holds the result between 1 and
  // 1000.
  size = std::clamp(size, 1.0f, 1000.0f);
  face_.setFont(name, size, bold, italic, strike, params_.vertical);
  size_ = size;
  outline_ = std::isfinite(outline) ? std::max(0.0f, outline) : 0.0f;
  // A null style_ stands for defaultStroke() in drawGlyph and flushStrikeLine.
  style_ = params_.roundJoins ? &Resource::StrokeStyleList::shared()[Resource::StrokeStyleList::Round] : nullptr;
  shadowOffset_ = params_.shadowFactor > 0 ? size * 0.05f : 0.0f;
  // Room kept around a glyph: half the outline lies outside its edge, plus one pixel. m2_ adds the
  // shadow, which falls to the right and down. Size 40 with outline 4 and a shadow gives an offset
  // of 2, m_ = 3 and m2_ = 5.
  m_ = outline_ * 0.5f + 1.0f;
  m2_ = m_ + shadowOffset_;
}

void TextDraw::beginLayout(bool withSurface)
{
  setFont(params_.fontName, params_.size, params_.size * params_.outlineFactor, params_.bold, params_.italic, false);
  first_ = params_.first;
  second_ = params_.second;
  timePerChar_ = params_.displaySpeed > 0 ? 1.0 / params_.displaySpeed : 0.0;
  pos_ = 0;
  fontName_ = params_.fontName;
  penX_ = penY_ = penZ_ = 0;
  // Extents, margins and firstShown_ are cleared only before measuring is complete; a drawing pass
  // needs the values the measuring pass left.
  if (!measured_) {
    maxWidth = maxHeight = 0;
    marginLeft = marginRight = marginTop = marginBottom = 0;
    firstShown_ = 0;
  }
  // Vertical columns run from right to left. Measuring starts at 0 and goes negative; drawing
  // starts at the measured width. Two columns of 40 with spacing 10 measure 90, so they are drawn
  // from 90 down to 50 and from 40 down to 0.
  if (params_.vertical)
    penX_ = measured_ ? maxWidth : 0;
  charsSinceWait_ = glyphIndex_ = lineIndex_ = 0;
  accumTime_ = 0;
  rowY_ = 0;
  sheetWidth = sheetHeight = 0;
  strikePending_ = false;
  if (withSurface)
    cells_.clear();
}

void TextDraw::startLine()
{
  // A line already recorded starts with its final height and baseline, even if the larger font
  // that set them comes later in the line. On the first pass only the current face is known, and
  // growLine raises the values on the way.
  if (size_t(lineIndex_) < lines_.size()) {
    const LineRecord& r = lines_[size_t(lineIndex_)];
    lineHeight_ = r.height;
    lineBaseline_ = r.baseline;
    lineStart_ = r.start;
    lineLength_ = r.length;
  } else {
    lineHeight_ = face_.lineAdvance;
    lineBaseline_ = face_.baseline;
    lineStart_ = 0;
    lineLength_ = 0;
  }
  along() = lineStart_;
  // lineLength_ is the pen's end position from measuring. With a widest line of 200, a length of
  // 120 and lineAlign 0.5, the pen starts 40 further on.
  if (lineLength_ > 0)
    along() += ((params_.vertical ? maxHeight : maxWidth) - lineLength_) * params_.lineAlign;
  glyphsInLine_ = 0;
  rowX_ = 0;
  rowHeight_ = 0;
}

void TextDraw::pushLine()
{
  // Only a line without a record is added, so drawing passes leave the measured records as they
  // are. This must run before the next startLine, which overwrites the pen position and row sizes
  // read here.
  if (size_t(lineIndex_) >= lines_.size()) {
    lineLength_ = along();
    lines_.push_back({lineHeight_, lineBaseline_, lineStart_, lineLength_});
  }
  ++lineIndex_;
  sheetWidth = std::max(sheetWidth, rowX_);
  rowY_ += rowHeight_;
  sheetHeight = std::max(sheetHeight, rowY_);
}

void TextDraw::advanceLine()
{
  if (!params_.vertical) {
    const float bottom = penY_ + lineHeight_;
    maxHeight = std::max(maxHeight, bottom);
    penY_ = bottom + params_.lineSpacing;
  } else {
    // While measuring, penX_ is zero or below after the first column, so the negated left edge is
    // the total width so far.
    const float left = penX_ - lineHeight_;
    maxWidth = std::max(maxWidth, -left);
    penX_ = left - params_.lineSpacing;
  }
}

void TextDraw::drawLines(QPainter* painter)
{
  painter_ = painter;
  beginLayout(painter != nullptr);
  while (true) {
    const bool more = layoutLine();
    pushLine();
    advanceLine();
    // A drawing pass can stop once the time shown is used up, as later glyphs would be hidden
    // anyway. The measuring pass goes on, because the extents must cover the whole text.
    if (measured_ && accumTime_ > params_.elapsed) {
      flushStrikeLine();
      break;
    }
    flushStrikeLine();
    if (!more)
      break;
  }
  measured_ = true;
  painter_ = nullptr;
}

void TextDraw::growLine()
{
  // The line only ever grows, and the baseline comes from the face that set the height, so a
  // smaller font later in the line leaves both unchanged.
  if (face_.lineAdvance > lineHeight_) {
    lineHeight_ = face_.lineAdvance;
    lineBaseline_ = face_.baseline;
  }
}

// Applies the tag at pos_ and moves past it. On false neither pos_ nor the layout state has
// changed, and layoutLine then lays the '<' out as an ordinary character. To keep that, fields are
// converted before anything is assigned.
bool TextDraw::tryTag()
{
  const std::wstring& text = params_.text;
  TextTag tag;
  if (!tags_.scan(pos_, tag))
    return false;
  const auto field = [&](size_t i) { return tags_.field(tag, i); };
  const auto has = [&](size_t i) { return tag.fields[i].present(); };
  const auto consume = [&] { pos_ += tag.length; };
  switch (tag.kind) {
  case L'#': {
    // The pending strike line is drawn with the colours, outline and style current at the flush,
    // so it has to go out before a tag changes them.
    flushStrikeLine();
    const auto readColor = [&](const std::wstring& value, ColorF& color) {
      if (value.empty())
        return;
      if (isHexColor(value)) {
        const unsigned long v = std::stoul(value, nullptr, 16);
        // "FF8000" gives red 1, green 128/255 and blue 0, with full alpha.
        color = {float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float(v & 0xFF) / 255.0f, 1.0f};
        return;
      }
      ColorF found;
      if (params_.findColor && params_.findColor(value, found))
        color = found;
    };
    // Both colours go back to the parameters first, so an empty field or a name that is not found
    // means the default, not the colour of the previous tag.
    first_ = params_.first;
    second_ = params_.second;
    readColor(field(0), first_);
    readColor(field(1), second_);
    consume();
    return true;
  }
  case L'@': {
    flushStrikeLine();
    fontName_ = field(0).empty() ? params_.fontName : field(0);
    // Size and outline carry over from the current run, while bold and italic return to the
    // parameters and strike is switched off.
    setFont(fontName_, size_, outline_, params_.bold, params_.italic, false);
    growLine();
    consume();
    return true;
  }
  case L's': {
    double size = params_.size;
    if (has(0)) {
      const std::wstring f = field(0);
      double k = 0;
      const bool relative = f[0] == L'*' || f[0] == L'+' || f[0] == L'-';
      if (!toNumber(relative ? f.substr(1) : f, k))
        return false;
      // The operators work on the current size, not the default one: from 40, "*1.5" gives 60,
      // "+10" gives 50 and "-10" gives 30. Without a size field the default returns.
      size = f[0] == L'*' ? k * size_ : f[0] == L'+' ? size_ + k : f[0] == L'-' ? size_ - k : k;
    }
    // Without its own field the outline is taken from the default size, not the new one: size 40
    // with factor 0.1 gives 4 even when the tag sets 80.
    double outline = params_.size * params_.outlineFactor;
    if (has(3)) {
      double k = 0;
      if (!toNumber(field(3), k))
        return false;
      outline = std::min(std::clamp(size, 1.0, 1000.0), k);
    }
    flushStrikeLine();
    bool bold = params_.bold, italic = params_.italic, strike = false;
    // When this field is present its letters alone decide, so "B" gives bold without italic even
    // if params_.italic is set.
    if (has(2)) {
      const std::wstring style = field(2);
      bold = style.find(L'B') != std::wstring::npos;
      italic = style.find(L'I') != std::wstring::npos;
      strike = style.find(L'S') != std::wstring::npos;
    }
    // The name is not stored in fontName_, so a later size tag without a name goes back to the
    // font of the last '@' tag or of the parameters.
    const std::wstring name = tag.fields[1].length > 0 ? field(1) : fontName_;
    setFont(name, float(size), float(outline), bold, italic, strike);
    growLine();
    consume();
    return true;
  }
  case L'p': {
    if (!has(0) || !has(1))
      return false;
    const auto read = [](const std::wstring& f, float current, float& out) {
      double k = 0;
      if (!toNumber(f, k))
        return false;
      // The sign is part of the converted number and also marks it as relative: with the pen at
      // 100, "-5" gives 95 and "5" gives 5.
      out = (f[0] == L'+' || f[0] == L'-') ? float(current + k) : float(k);
      return std::isfinite(out);
    };
    // Results are gathered in locals, so a bad y or z does not leave the pen half moved.
    float x = penX_, y = penY_, z = penZ_;
    if (!read(field(0), penX_, x) || !read(field(1), penY_, y) || (has(2) && !read(field(2), penZ_, z)))
      return false;
    flushStrikeLine();
    penX_ = x;
    penY_ = y;
    penZ_ = z;
    consume();
    return true;
  }
  case L'r': {
    if (has(0)) {
      double k = 0;
      if (!toNumber(field(0), k))
        return false;
      timePerChar_ = k > 0 ? 1.0 / k : 0.0;
    } else {
      timePerChar_ = params_.displaySpeed > 0 ? 1.0 / params_.displaySpeed : 0.0;
    }
    consume();
    return true;
  }
  case L'w':
  case L'c': {
    const bool clear = tag.kind == L'c';
    if (has(0)) {
      const std::wstring f = field(0);
      const bool perChar = f[0] == L'*';
      double k = 0;
      if (!toNumber(perChar ? f.substr(1) : f, k))
        return false;
      // The per-character form multiplies by the glyphs laid out since the last such wait or
      // clear: "*0.5" after 4 glyphs adds 2 seconds. The plain form adds its number once and
      // leaves the count running.
      if (perChar) {
        accumTime_ += k * charsSinceWait_;
        charsSinceWait_ = 0;
      } else {
        accumTime_ += k;
      }
    }
    consume();
    if (!clear)
      return true;
    charsSinceWait_ = 0;
    // If the clear has already happened at the elapsed time, the glyphs before it are hidden. The
    // measuring pass finds the final value, so a drawing pass skips earlier pages from its first
    // glyph on.
    if (!(accumTime_ > params_.elapsed))
      firstShown_ = glyphIndex_;
    // The clear also ends a line, so it must be recorded like one to keep lineIndex_ in step with
    // lines_ in later passes. The pen then returns to the first line's place, and maxWidth and
    // maxHeight end up covering the largest page.
    pushLine();
    if (!params_.vertical)
      penY_ = 0;
    else
      penX_ = measured_ ? maxWidth : 0;
    startLine();
    // Pages can share the sheet's rows, because at one elapsed time glyphs of only one page are
    // painted.
    rowY_ = 0;
    // A line break directly after the clear is swallowed, so the new page does not begin with an
    // empty line.
    if (pos_ < text.size() && text[pos_] == L'\n')
      ++pos_;
    return true;
  }
  default:
    return false;
  }
}

bool TextDraw::pastLimit() const
{
  if (perGlyph)
    return std::ceil(std::max(sheetWidth, rowX_)) > kMaxImageSide ||
           std::ceil(std::max(sheetHeight, rowY_ + rowHeight_)) > kMaxImageSide;
  return imageWidth() > kMaxImageSide || imageHeight() > kMaxImageSide;
}

// Lays out one line from pos_; true means it ended at a line break and another follows, false that
// the text or the measuring limit was reached. Hidden glyphs are laid out too, since positions,
// times and cells depend on them.
bool TextDraw::layoutLine()
{
  startLine();
  const std::wstring& text = params_.text;
  while (true) {
    if (pos_ >= text.size() || text[pos_] == 0)
      return false;
    if (!measured_ && pastLimit()) {
      stopped_ = true;
      return false;
    }
    const wchar_t c = text[pos_];
    if (c == L'\n') {
      ++pos_;
      return true;
    }
    // wcschr also finds the terminating zero of its string, hence the separate test for a zero
    // character.
    if (c == L'<' && pos_ + 1 < text.size() && std::wcschr(L"#@cprsw", text[pos_ + 1]) && text[pos_ + 1] != 0 &&
        tryTag())
      continue;
    if (c < 0x20) {
      ++pos_;
      continue;
    }
    char32_t code = char32_t(c);
    ++pos_;
    // UTF-16 halves that reach the text unpaired are joined here; a lone half is U+FFFD
    if (code >= 0xD800 && code <= 0xDBFF && pos_ < text.size() && char32_t(text[pos_]) >= 0xDC00 &&
        char32_t(text[pos_]) <= 0xDFFF) {
      // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (char32_t(text[pos_]) - 0xDC00);
      ++pos_;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    // Spacing goes between glyphs only, so it does not lengthen the line before its first or after
    // its last glyph.
    if (glyphsInLine_ > 0)
      along() += params_.charSpacing;
    prepareGlyph(code);
    // A glyph whose time equals elapsed is shown, so the first one appears at 0 seconds.
    if (painter_ && glyphIndex_ >= firstShown_ && !(accumTime_ > params_.elapsed)) {
      if (!perGlyph) {
        drawGlyph(penX_ + marginLeft, penY_ + marginTop);
      } else {
        float px = glyph_.overhangLeft + m_;
        float py = glyph_.overhangTop + m2_;
        const float d = face_.baseline - lineBaseline_;
        if (params_.vertical)
          px += d + lineHeight_;
        else
          py += d;
        // The centre is that of the cell in text coordinates, without margins: a cell 50 wide with
        // the glyph's origin at 10 and the pen at 100 has its centre at 25 + 100 - 10 = 115.
        cells_.push_back({glyphIndex_, float(accumTime_), cellX_, cellY_, cellWidth_, cellHeight_,
                          float(cellWidth_) / 2 + penX_ - px, float(cellHeight_) / 2 + penY_ - py, penZ_});
        drawGlyph(float(cellX_) + px, float(cellY_) + py);
      }
    }
    if (!params_.vertical) {
      penX_ += glyph_.advanceX;
      maxWidth = std::max(maxWidth, penX_);
      maxHeight = std::max(maxHeight, penY_ + lineHeight_);
    } else {
      penY_ += glyph_.advanceY;
      maxHeight = std::max(maxHeight, penY_);
      maxWidth = std::max(maxWidth, lineHeight_ - penX_);
    }
    ++glyphsInLine_;
    ++glyphIndex_;
    ++charsSinceWait_;
    accumTime_ += timePerChar_;
  }
}

void TextDraw::prepareGlyph(char32_t c)
{
  if (params_.vertical)
    glyph_.setGlyphVertical(face_, c, lineBaseline_);
  else
    glyph_.setGlyph(face_, c, lineBaseline_);
  const float lsb = glyph_.leftBearing, rsb = glyph_.rightBearing;
  const float tsb = glyph_.topBearing, bsb = glyph_.bottomBearing;
  if (!measured_) {
    if (!params_.vertical) {
      // A first glyph reaching left of the text's origin moves the line instead of widening the
      // margin: a bearing of -3 at pen 0 gives lineStart_ 3. The record carries that to drawing
      // passes, where this block is skipped.
      if (lsb + penX_ < 0) {
        lineStart_ += -lsb;
        penX_ += -lsb;
      }
      marginLeft = std::max(marginLeft, m_ - lsb - penX_);
      // A positive bearing is empty space inside the advance and reduces the margin needed; a
      // negative one adds to it.
      marginRight = std::max(marginRight, m2_ - rsb);
      marginTop = std::max(marginTop, m_ - tsb - penY_);
      marginBottom = std::max(marginBottom, m2_ - bsb);
    } else {
      if (tsb + penY_ < 0) {
        lineStart_ += -tsb;
        penY_ += -tsb;
      }
      marginTop = std::max(marginTop, m_ - tsb - penY_);
      marginBottom = std::max(marginBottom, m2_ - bsb);
      marginRight = std::max(marginRight, m2_ + penX_ - rsb);
      marginLeft = std::max(marginLeft, m_ - lsb);
    }
  }
  const float a = params_.vertical ? face_.lineAdvance : glyph_.advanceX;
  const float b = params_.vertical ? glyph_.advanceY : face_.lineAdvance;
  // Cells have whole-pixel corners and sizes so that they can be cut from the sheet without
  // overlap. Overhangs 2 and 1, m_ 3, m2_ 5 and an advance of 20.5 make 31.5, so the cell is 32
  // wide.
  cellX_ = int32_t(std::ceil(rowX_));
  cellY_ = int32_t(std::ceil(rowY_));
  cellWidth_ = int32_t(std::ceil(glyph_.overhangLeft + glyph_.overhangRight + m_ + m2_ + a));
  cellHeight_ = int32_t(std::ceil(glyph_.overhangTop + glyph_.overhangBottom + m_ + m2_ + b));
  rowX_ += float(cellWidth_);
  rowHeight_ = std::max(rowHeight_, float(cellHeight_));
}

void TextDraw::drawGlyph(float x, float y)
{
  const float ox = x + glyph_.offsetX;
  const float oy = y + glyph_.offsetY;
  const StrokeStyle& style = style_ ? *style_ : defaultStroke();
  const QColor firstColor = toQColor(first_);
  const QColor secondColor = toQColor(second_, params_.shadowFactor > 0 ? params_.shadowFactor : 1.0f);
  // Shadow, then outline and fill; the outline is stroked before the fill, so half of it shows
  // outside the glyph. A zero-width pen would draw a hairline: no outline then.
  const auto paint = [&](QPainter& p, float gx, float gy) {
    const QPainterPath path = face_.outline(glyph_.index, gx, gy);
    const auto geometry = [&](float d, const QColor& fill, const QColor& stroke) {
      if (outline_ > 0)
        p.fillPath(face_.strokeOutline(glyph_.index, gx + d, gy + d, outline_, int(style.cap), int(style.join),
                                       style.miterLimit * 0.5f),
                   stroke);
      p.fillPath(d != 0 ? path.translated(d, d) : path, fill);
    };
    if (shadowOffset_ > 0)
      geometry(shadowOffset_, secondColor, secondColor);
    // With a shadow the second colour belongs to the shadow and the outline takes the first;
    // without one the second colour is the outline's.
    geometry(0, firstColor, shadowOffset_ > 0 ? firstColor : secondColor);
  };
  const QTransform& t = painter_->transform();
  // A stored image can stand in for painting only if the painter shifts by whole pixels; scaling
  // or rotation would resample it. Below 1e6 a float still resolves a sixteenth of a pixel.
  const bool wholePixels = t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) &&
                           t.dy() == std::round(t.dy()) && std::isfinite(ox) && std::isfinite(oy) &&
                           std::abs(ox) < 1e6f && std::abs(oy) < 1e6f;
  const GlyphImage* cached = nullptr;
  GlyphImage made;
  if (wholePixels) {
    // The glyph drawn once at its origin's sixteenth of a pixel and reused, as painted here.
    float bx = std::floor(ox), by = std::floor(oy);
    int fx = int(std::lround((ox - bx) * 16)), fy = int(std::lround((oy - by) * 16));
    // Rounding may reach the next pixel: 10.98 gives 15.68, rounded to 16, which becomes sixteenth
    // 0 of pixel 11.
    if (fx == 16) {
      fx = 0;
      bx += 1;
    }
    if (fy == 16) {
      fy = 0;
      by += 1;
    }
    const GlyphImageKey key{
        face_.identity(),    glyph_.index,         size_, outline_, shadowOffset_, int(style.cap), int(style.join),
        firstColor.rgba64(), secondColor.rgba64(), fx,    fy};
    made = glyphImages().find(key, [&] {
      const float gx = float(fx) / 16, gy = float(fy) / 16;
      QRectF bounds = face_.outline(glyph_.index, gx, gy).boundingRect();
      if (outline_ > 0)
        bounds = bounds.adjusted(-outline_, -outline_, outline_, outline_);
      if (shadowOffset_ > 0)
        bounds |= bounds.translated(shadowOffset_, shadowOffset_);
      GlyphImage g;
      // A glyph without a shape, such as a space, is stored with a null image, and nothing is
      // painted for it below.
      if (bounds.isEmpty())
        return g;
      // left and top are relative to the glyph's whole-pixel origin and may be negative. The extra
      // pixel on either side leaves room for antialiased edges.
      g.left = int(std::floor(bounds.left())) - 1;
      g.top = int(std::floor(bounds.top())) - 1;
      const int w = int(std::ceil(bounds.right())) + 1 - g.left, h = int(std::ceil(bounds.bottom())) + 1 - g.top;
      // Only the mark is stored, so a large glyph is painted directly each time without filling
      // the budget.
      if (w > 512 || h > 512) {
        g.tooLarge = true;
        return g;
      }
      g.image = QImage(w, h, QImage::Format_RGBA8888_Premultiplied);
      // QImage does not initialise its pixels; zero is transparent in the premultiplied format.
      std::memset(g.image.bits(), 0, size_t(g.image.sizeInBytes()));
      QPainter p(&g.image);
      p.setRenderHint(QPainter::Antialiasing, true);
      p.translate(-g.left, -g.top);
      paint(p, gx, gy);
      return g;
    });
    cached = &made;
    if (!made.tooLarge && !made.image.isNull())
      painter_->drawImage(QPointF(bx + float(made.left), by + float(made.top)), made.image);
  }
  if (!cached || cached->tooLarge)
    paint(*painter_, ox, oy);

  if (face_.strikeThickness > 0 && !perGlyph) {
    Strike s;
    s.thickness = face_.strikeThickness;
    if (!params_.vertical) {
      s.cross = oy - face_.strikePosition;
      s.start = ox;
      s.end = ox + glyph_.advanceX;
    } else {
      s.cross = x - lineHeight_ / 2;
      s.start = y;
      s.end = y + glyph_.advanceY;
    }
    // Neighbouring glyphs at the same height join into one line, drawn once at the flush; separate
    // overlapping pieces would show where the colour is translucent.
    if (strikePending_ && strike_.cross == s.cross && strike_.thickness == s.thickness) {
      strike_.start = std::min(strike_.start, s.start);
      strike_.end = std::max(strike_.end, s.end);
    } else {
      flushStrikeLine();
      strike_ = s;
      strikePending_ = true;
    }
  }
}

void TextDraw::flushStrikeLine()
{
  if (!strikePending_ || !painter_)
    return;
  strikePending_ = false;
  const StrokeStyle& style = style_ ? *style_ : defaultStroke();
  const float a = strike_.start + outline_ / 2;
  const float b = strike_.end - outline_ / 2;
  QPointF p0, p1;
  if (!params_.vertical) {
    // In horizontal text cross is the line's upper edge, so half the thickness leads to its
    // middle; in vertical text cross is already the middle.
    p0 = {a, strike_.cross + strike_.thickness / 2};
    p1 = {b, strike_.cross + strike_.thickness / 2};
  } else {
    p0 = {strike_.cross, a};
    p1 = {strike_.cross, b};
  }
  const QColor firstColor = toQColor(first_);
  const QColor secondColor = toQColor(second_, params_.shadowFactor > 0 ? params_.shadowFactor : 1.0f);
  // The wider pen is drawn first and covered by the thin one: thickness 2 and outline 4 give 6,
  // leaving 2 visible on either side.
  const float wide = outline_ + strike_.thickness;
  if (shadowOffset_ > 0) {
    painter_->setPen(makePen(secondColor, wide, style));
    painter_->drawLine(p0 + QPointF(shadowOffset_, shadowOffset_), p1 + QPointF(shadowOffset_, shadowOffset_));
  }
  if (outline_ > 0) {
    painter_->setPen(makePen(secondColor, wide, style));
    painter_->drawLine(p0, p1);
  }
  painter_->setPen(makePen(firstColor, strike_.thickness, style));
  painter_->drawLine(p0, p1);
}

double TextDraw::imageWidth() const { return std::ceil(double(maxWidth) + marginLeft + marginRight); }
double TextDraw::imageHeight() const { return std::ceil(double(maxHeight) + marginTop + marginBottom); }

std::unique_ptr<ResourceBuffer> TextDraw::drawToBuffer()
{
  if (!measured_)
    drawLines(nullptr);
  const double w = imageWidth(), h = imageHeight();
  // Written as negated comparisons so that a NaN size is refused as well.
  if (!(w >= 1) || !(h >= 1) || w > kMaxImageSide || h > kMaxImageSide)
    return nullptr;
  return drawRegion(0, 0, uint32_t(w), uint32_t(h));
}

namespace {

// Text is rasterized in 8 bits a channel (the toolkit's fast path; coverage needs no more) and
// uploaded in the composition format.
QImage newCanvas(uint32_t width, uint32_t height)
{
  QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
  std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
  return image;
}

// Copies the given rectangle of the canvas, which must lie wholly inside it, as nothing is checked
// here.
std::unique_ptr<ResourceBuffer> upload(const QImage& canvas, int32_t x, int32_t y, uint32_t width, uint32_t height)
{
  // 8-bit to half floats through a table, on this thread (the toolkit's conversion wakes a pool)
  static const std::array<uint16_t, 256> half = [] {
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const qfloat16 h(float(i) / 255.0f);
      std::memcpy(&t[size_t(i)], &h, 2);
    }
    return t;
  }();
  std::vector<uint16_t> pixels(size_t(width) * height * 4);
  for (uint32_t row = 0; row < height; ++row) {
    const uint8_t* in = canvas.constScanLine(int(row) + y) + size_t(x) * 4;
    uint16_t* out = pixels.data() + size_t(row) * width * 4;
    for (uint32_t i = 0; i < width * 4; ++i)
      out[i] = half[in[i]];
  }
  auto buffer = ResourceBuffer::create(0, 0, 10);
  buffer->setSize(width, height);
  // Four channels of two bytes make a row width * 8 bytes long.
  buffer->createTexture2D(pixels.data(), width * 8);
  return buffer;
}

} // namespace

std::unique_ptr<ResourceBuffer> TextDraw::drawRegion(int32_t x, int32_t y, uint32_t width, uint32_t height)
{
  if (!measured_)
    drawLines(nullptr);
  if (glyphIndex_ <= 0 || width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
    return nullptr;
  QImage canvas = newCanvas(width, height);
  {
    // The inner block ends the painter before the canvas is read for the upload.
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-x, -y);
    drawLines(&painter);
  }
  return upload(canvas, 0, 0, width, height);
}

void TextDraw::splitGlyphImages(
    const std::function<void(std::unique_ptr<ResourceBuffer>, int32_t, float, float, float, float)>& callback)
{
  if (!measured_)
    drawLines(nullptr);
  // The size must be read before the drawing pass, because beginLayout sets both sheet extents
  // back to 0.
  const double w = std::ceil(double(sheetWidth)), h = std::ceil(double(sheetHeight));
  if (glyphIndex_ <= 0 || !(w >= 1) || !(h >= 1) || w > kMaxImageSide || h > kMaxImageSide)
    return;
  perGlyph = true;
  cells_.reserve(size_t(glyphIndex_));
  QImage sheet = newCanvas(uint32_t(w), uint32_t(h));
  {
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawLines(&painter);
  }
  for (const Cell& c : cells_) {
    if (c.width <= 0 || c.height <= 0 || c.x < 0 || c.y < 0 || c.x + c.width > sheet.width() ||
        c.y + c.height > sheet.height())
      continue;
    callback(upload(sheet, c.x, c.y, uint32_t(c.width), uint32_t(c.height)), c.glyph, c.time, c.centerX + marginLeft,
             c.centerY + marginTop, c.z);
  }
}

} // namespace Media
