#include "Resource/FontFace.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include <QFont>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>
#include <harfbuzz/hb-ot.h>
#include <harfbuzz/hb.h>

#include "Media/FontManager.h"

namespace Resource {
namespace {

// The font database's engines are shared between threads: every call on a raw font goes
// through this lock.
std::mutex& rawFontMutex()
{
  static std::mutex m;
  return m;
}

hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* user)
{
  const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
  QByteArray table;
  {
    std::lock_guard<std::mutex> lock(rawFontMutex());
    table = static_cast<const QRawFont*>(user)->fontTable(name);
  }
  if (table.isEmpty())
    return nullptr;
  return hb_blob_create(table.constData(), unsigned(table.size()), HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
}

} // namespace

// One face of the font database with its HarfBuzz view, shared by every run that selects it.
struct FontFace::Data {
  QRawFont raw; // at one pixel per design unit: outlines come in design units
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  int32_t upem = 1000;
  int32_t ascent = 0, descent = 0, lineGap = 0;
  int32_t strikeOffset = 0, strikeSize = 0;
  bool verticalMetrics = false;
  mutable std::mutex pathMutex;
  mutable std::unordered_map<uint32_t, QPainterPath> paths;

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
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = faces[{request.family, request.weight, request.italic}];
    if (!slot)
      slot = make(request);
    return slot;
  }

  static std::shared_ptr<Data> make(const Media::FontRequest& request)
  {
    auto data = std::make_shared<Data>();
    {
      std::lock_guard<std::mutex> lock(rawFontMutex());
      QFont font(QString::fromStdWString(request.family));
      font.setWeight(QFont::Weight(std::clamp(request.weight, 1, 1000)));
      font.setItalic(request.italic);
      font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
      font.setPixelSize(64);
      data->raw = QRawFont::fromFont(font);
      if (data->raw.isValid()) {
        const QByteArray head = data->raw.fontTable("head");
        if (head.size() >= 20)
          data->upem = (uint8_t(head[18]) << 8) | uint8_t(head[19]);
        if (data->upem <= 0)
          data->upem = 1000;
        data->raw.setPixelSize(data->upem);
      }
    }
    data->face = hb_face_create_for_tables(&referenceTable, &data->raw, nullptr);
    hb_face_set_upem(data->face, unsigned(data->upem));
    data->font = hb_font_create(data->face);
    hb_font_set_scale(data->font, data->upem, data->upem);
    hb_position_t v = 0;
    const auto metric = [&](hb_ot_metrics_tag_t tag) {
      hb_ot_metrics_get_position_with_fallback(data->font, tag, &v);
      return int32_t(v);
    };
    data->ascent = metric(HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT);
    data->descent = metric(HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT);
    if (data->ascent <= 0 && data->descent <= 0) {
      data->ascent = metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER);
      data->descent = -metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER);
    }
    hb_position_t gap = 0;
    if (hb_ot_metrics_get_position(data->font, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &gap))
      data->lineGap = std::max(0, int32_t(gap));
    data->strikeOffset = metric(HB_OT_METRICS_TAG_STRIKEOUT_OFFSET);
    data->strikeSize = metric(HB_OT_METRICS_TAG_STRIKEOUT_SIZE);
    hb_blob_t* vmtx = hb_face_reference_table(data->face, HB_TAG('v', 'm', 't', 'x'));
    data->verticalMetrics = hb_blob_get_length(vmtx) > 0;
    hb_blob_destroy(vmtx);
    hb_font_make_immutable(data->font);
    return data;
  }
};

FontFace::FontFace() = default;
FontFace::~FontFace() = default;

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
    baseline = size * 0.5f;
    lineAdvance = size;
  } else {
    baseline = float(ascent) * designScale;
    lineAdvance = float(ascent + lineGap + descent) * designScale;
  }
  strikePosition = float(data_->strikeOffset) * designScale;
  strikeThickness = strike ? float(data_->strikeSize) * designScale : 0.0f;
}

uint32_t FontFace::glyphIndex(char32_t codePoint) const
{
  hb_codepoint_t glyph = 0;
  if (!data_ || !hb_font_get_nominal_glyph(data_->font, codePoint, &glyph))
    return 0;
  return glyph;
}

uint32_t FontFace::verticalGlyph(char32_t codePoint, uint32_t glyph) const
{
  if (!data_ || glyph == 0)
    return glyph;
  hb_buffer_t* buffer = hb_buffer_create();
  const uint32_t text[1] = {uint32_t(codePoint)};
  hb_buffer_add_utf32(buffer, text, 1, 0, 1);
  hb_buffer_guess_segment_properties(buffer);
  hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
  static const hb_feature_t features[] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, ~0u}};
  hb_shape(data_->font, buffer, features, 1);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const uint32_t result = count == 1 ? info[0].codepoint : glyph;
  hb_buffer_destroy(buffer);
  return result;
}

GlyphDesignMetrics FontFace::designMetrics(uint32_t glyph) const
{
  GlyphDesignMetrics m;
  if (!data_)
    return m;
  hb_glyph_extents_t extents{};
  const bool inked = hb_font_get_glyph_extents(data_->font, glyph, &extents) && extents.width != 0;
  const int32_t advanceWidth = hb_font_get_glyph_h_advance(data_->font, glyph);
  const int32_t advanceHeight = -hb_font_get_glyph_v_advance(data_->font, glyph);
  hb_position_t ox = 0, oy = 0;
  hb_font_get_glyph_v_origin(data_->font, glyph, &ox, &oy);
  const int32_t xMin = inked ? extents.x_bearing : 0;
  const int32_t xMax = inked ? extents.x_bearing + extents.width : 0;
  const int32_t yMax = inked ? extents.y_bearing : 0;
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

QPainterPath FontFace::outline(uint32_t glyph, float x, float y) const
{
  if (!data_ || !data_->raw.isValid())
    return {};
  QPainterPath design;
  {
    std::lock_guard<std::mutex> lock(data_->pathMutex);
    auto it = data_->paths.find(glyph);
    if (it == data_->paths.end()) {
      QPainterPath path;
      {
        std::lock_guard<std::mutex> raw(rawFontMutex());
        path = data_->raw.pathForGlyph(glyph);
      }
      // overlapping contours (strokes of CJK glyphs) must not cut holes
      path.setFillRule(Qt::WindingFill);
      it = data_->paths.emplace(glyph, std::move(path)).first;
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
