/*
 * Turns a font request into metrics, glyph numbers and glyph paths. setFont() picks a Data shared
 * by all users of the same family, weight and italic flag; Data::make() copies the font's tables
 * and puts an immutable HarfBuzz font over them. Everything in Data is in design units, and
 * FontFace multiplies by designScale for its own size, so different sizes share the cached paths.
 * Before setFont() the queries return zero, empty or unchanged values. The path caches are filled
 * lazily under pathMutex.
 */
#include "Resource/FontFace.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include <QFont>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTransform>
#include <harfbuzz/hb-ot.h>
#include <harfbuzz/hb.h>

#include "Media/Text/FontManager.h"

namespace Resource {
namespace {

// The font database's engines belong to the thread that made them (their FreeType faces are
// per thread): a face's tables are copied out once, on the thread that selects it, and everything
// after that reads the copies.
std::mutex& rawFontMutex()
{
  // Held by Data::make() while it works with QFont and QRawFont, so the tables of one face at a
  // time are copied.
  static std::mutex m;
  return m;
}

using Tables = std::map<hb_tag_t, QByteArray>;

// HarfBuzz calls this when it needs a table; null tells it that the font has none. Empty entries
// count as missing because make() can add them through operator[].
hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* user)
{
  const Tables& tables = *static_cast<const Tables*>(user);
  const auto it = tables.find(tag);
  if (it == tables.end() || it->second.isEmpty())
    return nullptr;
  // The blob points into the stored bytes without copying them, so the table must stay unchanged
  // and outlive the face.
  return hb_blob_create(it->second.constData(), unsigned(it->second.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
}

// Outlines from HarfBuzz into a path in design units, y down.
void moveTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*)
{
  static_cast<QPainterPath*>(path)->moveTo(x, -y);
}
void lineTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*)
{
  static_cast<QPainterPath*>(path)->lineTo(x, -y);
}
void quadTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float cx, float cy, float x, float y, void*)
{
  static_cast<QPainterPath*>(path)->quadTo(cx, -cy, x, -y);
}
void cubicTo(hb_draw_funcs_t*, void* path, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
             float y, void*)
{
  static_cast<QPainterPath*>(path)->cubicTo(c1x, -c1y, c2x, -c2y, x, -y);
}
void closePath(hb_draw_funcs_t*, void* path, hb_draw_state_t*, void*)
{
  static_cast<QPainterPath*>(path)->closeSubpath();
}

// Built once and made immutable, so threads can share it. The target path arrives as an argument
// of each drawing call, so the callbacks hold no state of their own.
hb_draw_funcs_t* drawFuncs()
{
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, &moveTo, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, &lineTo, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, &quadTo, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, &cubicTo, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, &closePath, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// Reads a big-endian 16-bit value: bytes 0x03 0xE8 give 1000. Reading past the end gives 0, so a
// missing or short table leads callers to their defaults.
uint16_t be16(const QByteArray& t, int at)
{
  return at + 2 <= t.size() ? uint16_t((uint8_t(t[at]) << 8) | uint8_t(t[at + 1])) : 0;
}

} // namespace

// One face of the font database with its HarfBuzz view, shared by every run that selects it.
struct FontFace::Data {
  // The HarfBuzz face keeps the address of this map, so a Data must not be moved or copied once
  // its face exists.
  Tables tables;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  bool valid = false;
  int32_t upem = 1000;
  int32_t ascent = 0, descent = 0, lineGap = 0;
  int32_t strikeOffset = 0, strikeSize = 0;
  bool verticalMetrics = false;
  // Bold or italic asked of a face that has neither: drawn thicker (1/24 em, as the font
  // database emboldens) or slanted.
  bool emboldened = false, slanted = false;
  // Guards both caches below; they are mutable so that they can be filled through a const Data.
  mutable std::mutex pathMutex;
  // By glyph, in design units, with slant and emboldening already applied.
  mutable std::unordered_map<uint32_t, QPainterPath> paths;
  // By glyph, pen width in 1/64 design units, cap, join and miter limit.
  mutable std::map<std::tuple<uint32_t, int64_t, int, int, float>, QPainterPath> strokes;

  // The body runs before the members are destroyed, so HarfBuzz releases its blobs while the table
  // bytes still exist.
  ~Data()
  {
    if (font)
      hb_font_destroy(font);
    if (face)
      hb_face_destroy(face);
  }

  static std::shared_ptr<Data> get(const Media::FontRequest& request)
  {
    static std::mutex mutex;
    static std::map<std::tuple<std::wstring, int32_t, bool>, std::shared_ptr<Data>> faces;
    // Held through make() as well, so two threads asking for the same new face build it once;
    // requests for other faces wait meanwhile. The map keeps its own reference, so a face stays
    // loaded when its last user is gone.
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = faces[{request.family, request.weight, request.italic}];
    if (!slot)
      slot = make(request);
    return slot;
  }

  // Returns an object even when no usable font is found: valid is then false, which makes the
  // outline methods return empty paths, and setFont() needs no null check.
  static std::shared_ptr<Data> make(const Media::FontRequest& request)
  {
    auto data = std::make_shared<Data>();
    {
      std::lock_guard<std::mutex> lock(rawFontMutex());
      QFont font(QString::fromStdWString(request.family));
      font.setWeight(QFont::Weight(std::clamp(request.weight, 1, 1000)));
      font.setItalic(request.italic);
      // Without merging, no other family fills in for characters the face lacks, and outline fonts
      // are preferred because glyph paths are needed. The pixel size below does not affect the
      // results, since only raw tables are taken from this font.
      font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
      font.setPixelSize(64);
      const QRawFont raw = QRawFont::fromFont(font);
      if (raw.isValid()) {
        // HarfBuzz sees only the tables listed here; one left out behaves as if the font did not
        // have it.
        static const char* const kTags[] = {"cmap", "head", "hhea", "hmtx", "vhea", "vmtx", "VORG", "OS/2", "post",
                                            "maxp", "glyf", "loca", "CFF ", "CFF2", "GSUB", "GPOS", "GDEF", "BASE",
                                            "kern", "name", "fvar", "avar", "gvar", "HVAR", "VVAR", "MVAR", "STAT",
                                            "morx", "mort", "kerx", "ankr", "trak", "feat", "JSTF", "MATH", "meta"};
        for (const char* tag : kTags) {
          QByteArray table = raw.fontTable(tag);
          if (!table.isEmpty())
            data->tables.emplace(HB_TAG(tag[0], tag[1], tag[2], tag[3]), std::move(table));
        }
        // Settled before the operator[] lookups below, which can add an empty "head" entry that
        // count() would take for a real table.
        data->valid = data->tables.count(HB_TAG('h', 'e', 'a', 'd')) && data->tables.count(HB_TAG('c', 'm', 'a', 'p'));
      }
    }
    data->face = hb_face_create_for_tables(&referenceTable, &data->tables, nullptr);
    const QByteArray& head = data->tables[HB_TAG('h', 'e', 'a', 'd')];
    // The units per em are at byte 18 of "head". The fallback of 1000 also keeps setFont() from
    // dividing by zero.
    data->upem = be16(head, 18) > 0 ? be16(head, 18) : 1000;
    hb_face_set_upem(data->face, unsigned(data->upem));
    data->font = hb_font_create(data->face);
    // With the scale equal to the units per em, HarfBuzz positions come out in plain design units.
    hb_font_set_scale(data->font, data->upem, data->upem);
    hb_position_t v = 0;
    const auto metric = [&](hb_ot_metrics_tag_t tag) {
      hb_ot_metrics_get_position_with_fallback(data->font, tag, &v);
      return int32_t(v);
    };
    data->ascent = metric(HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT);
    data->descent = metric(HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT);
    // Without usable clipping values the ascender and descender are taken. The descender is
    // negative below the baseline while descent counts positive there, so -200 becomes 200.
    if (data->ascent <= 0 && data->descent <= 0) {
      data->ascent = metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
      data->descent = -metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
    }
    hb_position_t gap = 0;
    // Asked without a fallback, so a font that has no line gap keeps 0; a negative gap is raised
    // to 0.
    if (hb_ot_metrics_get_position(data->font, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &gap))
      data->lineGap = std::max(0, int32_t(gap));
    data->strikeOffset = metric(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
    data->strikeSize = metric(HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
    data->verticalMetrics = data->tables.count(HB_TAG('v', 'm', 't', 'x')) != 0;
    // OS/2: weight class at 4, selection flags at 62 (bit 0 italic, bit 9 oblique)
    const QByteArray& os2 = data->tables[HB_TAG('O', 'S', '/', '2')];
    // A missing or zero weight class counts as regular, 400.
    const int faceWeight = be16(os2, 4) ? be16(os2, 4) : 400;
    const bool faceItalic = (be16(os2, 62) & 0x0201) != 0;
    // A request for 700 thickens a face of weight 400 but leaves one of 600 as it is.
    data->emboldened = request.weight >= 600 && faceWeight < 600;
    data->slanted = request.italic && !faceItalic;
    // Nothing may change the font from here on, which lets threads query it without a lock.
    hb_font_make_immutable(data->font);
    return data;
  }
};

FontFace::FontFace() = default;
FontFace::~FontFace() = default;

// Must run before the other methods give useful results, and again for each change of size, since
// the scaled values are computed here. For size 20 and 1000 units per em designScale is 0.02;
// ascent 880, descent 120 and no line gap then give baseline 17.6 and line advance 20.
void FontFace::setFont(const std::wstring& name, float size, bool bold, bool italic, bool strike, bool vertical)
{
  data_ = Data::get(Media::FontManager::Get().getFont(name, bold, italic));
  this->size = size;
  this->vertical = vertical;
  unitsPerEm = data_->upem;
  ascent = data_->ascent;
  descent = data_->descent;
  lineGap = data_->lineGap;
  designScale = size / float(unitsPerEm);
  if (vertical) {
    // Vertical text is centred on its column, which is as wide as the font size.
    baseline = size * 0.5f;
    lineAdvance = size;
  } else {
    baseline = float(ascent) * designScale;
    lineAdvance = float(ascent + lineGap + descent) * designScale;
  }
  strikePosition = float(data_->strikeOffset) * designScale;
  // A thickness of 0 stands for no strike line; the position is set either way.
  strikeThickness = strike ? float(data_->strikeSize) * designScale : 0.0f;
}

// Returns 0, the font's missing-glyph entry, for a character the face does not map.
uint32_t FontFace::glyphIndex(char32_t codePoint) const
{
  hb_codepoint_t glyph = 0;
  if (!data_ || !hb_font_get_nominal_glyph(data_->font, codePoint, &glyph))
    return 0;
  return glyph;
}

// Finds the upright form by shaping the single character from top to bottom with the "vert"
// feature on. The passed glyph is only the fallback, kept when shaping does not give exactly one
// glyph.
uint32_t FontFace::verticalGlyph(char32_t codePoint, uint32_t glyph) const
{
  if (!data_ || glyph == 0)
    return glyph;
  hb_buffer_t* buffer = hb_buffer_create();
  const uint32_t text[1] = {uint32_t(codePoint)};
  hb_buffer_add_utf32(buffer, text, 1, 0, 1);
  hb_buffer_guess_segment_properties(buffer);
  // The guess fills in script and language; the direction must end up vertical whatever it chose.
  hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
  static const hb_feature_t features[] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, ~0u}};
  hb_shape(data_->font, buffer, features, 1);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  // After shaping, the codepoint field holds a glyph index. It is read before the buffer is
  // destroyed because info points into the buffer.
  const uint32_t result = count == 1 ? info[0].codepoint : glyph;
  hb_buffer_destroy(buffer);
  return result;
}

// Derives the side bearings from the ink box, the advances and the vertical origin. With origin
// 880, ink from 800 down to -50 and advance height 1000, the top bearing is 80 and the bottom one
// 1000 - 930 = 70.
GlyphDesignMetrics FontFace::designMetrics(uint32_t glyph) const
{
  GlyphDesignMetrics m;
  if (!data_)
    return m;
  hb_glyph_extents_t extents{};
  const bool inked = hb_font_get_glyph_extents(data_->font, glyph, &extents) && extents.width != 0;
  const int32_t advanceWidth = hb_font_get_glyph_h_advance(data_->font, glyph);
  // HarfBuzz counts upwards, so a downward advance is negative and is turned positive here.
  const int32_t advanceHeight = -hb_font_get_glyph_v_advance(data_->font, glyph);
  hb_position_t ox = 0, oy = 0;
  hb_font_get_glyph_v_origin(data_->font, glyph, &ox, &oy);
  const int32_t xMin = inked ? extents.x_bearing : 0;
  const int32_t xMax = inked ? extents.x_bearing + extents.width : 0;
  const int32_t yMax = inked ? extents.y_bearing : 0;
  // The extents' height is negative for the same reason, so adding it to the top edge gives the
  // bottom edge.
  const int32_t yMin = inked ? extents.y_bearing + extents.height : 0;
  m.advanceWidth = advanceWidth;
  m.advanceHeight = advanceHeight;
  m.verticalOriginY = oy;
  m.leftSideBearing = xMin;
  m.rightSideBearing = advanceWidth - xMax;
  m.topSideBearing = oy - yMax;
  m.bottomSideBearing = advanceHeight - (oy - yMin);
  if (!inked) {
    // a blank glyph: its box is the whole advance
    m.leftSideBearing = m.rightSideBearing = 0;
    m.topSideBearing = m.bottomSideBearing = 0;
  }
  return m;
}

// Returns the filled glyph with its origin at x, y. The design-unit path is built on first use and
// copied out under the lock, so scaling and moving it happen without holding the lock.
QPainterPath FontFace::outline(uint32_t glyph, float x, float y) const
{
  if (!data_ || !data_->valid)
    return {};
  QPainterPath design;
  {
    std::lock_guard<std::mutex> lock(data_->pathMutex);
    auto it = data_->paths.find(glyph);
    if (it == data_->paths.end()) {
      QPainterPath path;
      hb_font_get_glyph_shape(data_->font, glyph, drawFuncs(), &path);
      // overlapping contours (strokes of CJK glyphs) must not cut holes
      path.setFillRule(Qt::WindingFill);
      // Slanting comes before emboldening, so the added stroke keeps an even width instead of
      // being sheared with the glyph.
      if (data_->slanted) {
        QTransform shear;
        shear.shear(-0.2125, 0); // y grows downwards: the top leans right
        path = shear.map(path);
      }
      if (data_->emboldened && !path.isEmpty()) {
        QPainterPathStroker stroker;
        // The stroke is centred on the contour, so half of it lies outside: with 1000 units per em
        // it is about 41.7 wide and adds about 20.8 on each side.
        stroker.setWidth(data_->upem / 24.0);
        stroker.setJoinStyle(Qt::MiterJoin);
        path = path.united(stroker.createStroke(path));
      }
      path.setFillRule(Qt::WindingFill);
      it = data_->paths.emplace(glyph, std::move(path)).first;
    }
    design = it->second;
  }
  QTransform t;
  // Qt applies the later scale to the points first: design point 500,-700 at scale 0.02 and
  // position 100,50 lands on 110,36.
  t.translate(x, y);
  t.scale(designScale, designScale);
  QPainterPath placed = t.map(design);
  placed.setFillRule(Qt::WindingFill);
  return placed;
}

QPainterPath FontFace::strokeOutline(uint32_t glyph, float x, float y, float width, int cap, int join,
                                     float miterLimit) const
{
  // The negated comparisons also refuse NaN, and a zero scale would divide by zero below.
  if (!data_ || !data_->valid || !(width > 0) || !(designScale > 0))
    return {};
  // A width of 2 at scale 0.02 is 100 design units, and so is 4 at scale 0.04, so both sizes share
  // one cached stroke.
  const double designWidth = double(width) / designScale;
  // the same pen to a 1/64 of a design unit
  const auto key = std::make_tuple(glyph, int64_t(std::llround(designWidth * 64)), cap, join, miterLimit);
  QPainterPath design;
  {
    // Must be finished before the lock is taken: outline() locks the same non-recursive mutex and
    // would deadlock. Asking for it at 0,0 means that undoing the scale is enough to return to
    // design units.
    const QPainterPath outlineDesign = [&] {
      QTransform back;
      back.scale(1.0 / designScale, 1.0 / designScale);
      return back.map(outline(glyph, 0, 0));
    }();
    std::lock_guard<std::mutex> lock(data_->pathMutex);
    auto it = data_->strokes.find(key);
    if (it == data_->strokes.end()) {
      QPainterPathStroker stroker;
      stroker.setWidth(designWidth);
      stroker.setCapStyle(Qt::PenCapStyle(cap));
      stroker.setJoinStyle(Qt::PenJoinStyle(join));
      stroker.setMiterLimit(miterLimit);
      QPainterPath stroke = stroker.createStroke(outlineDesign);
      stroke.setFillRule(Qt::WindingFill);
      // Widths vary freely, so the cache is emptied once it has grown past 4096 strokes. Callers
      // hold copies and are not affected.
      if (data_->strokes.size() > 4096)
        data_->strokes.clear();
      it = data_->strokes.emplace(key, std::move(stroke)).first;
    }
    design = it->second;
  }
  QTransform t;
  t.translate(x, y);
  t.scale(designScale, designScale);
  QPainterPath placed = t.map(design);
  placed.setFillRule(Qt::WindingFill);
  return placed;
}

bool FontFace::hasVerticalMetrics() const { return data_ && data_->verticalMetrics; }

} // namespace Resource
