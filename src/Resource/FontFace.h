#pragma once
// The face of one font selection (family, size, style, direction) and the line metrics text
// layout needs. Metrics come from the face's own tables (HarfBuzz, in design units), outlines from
// the same face through the font database (which also applies synthetic bold and oblique). One face
// per run: a character the face lacks is its glyph 0, never another font's.
//
// Line metrics: ascent and descent are the OS/2 table's Windows ascent and descent, the line gap
// the hhea table's, as the system's text metrics have always been measured.
#include <cstdint>
#include <memory>
#include <string>

class QPainterPath;

namespace Resource {

// A glyph's design metrics (design units), as the layout reads them: side bearings measured from
// the advance box, the vertical origin's height above the baseline.
struct GlyphDesignMetrics {
  int32_t leftSideBearing = 0;
  int32_t advanceWidth = 0;
  int32_t rightSideBearing = 0;
  int32_t topSideBearing = 0;
  int32_t advanceHeight = 0;
  int32_t bottomSideBearing = 0;
  int32_t verticalOriginY = 0;
};

class FontFace {
public:
  FontFace();
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // Replaces the face and recomputes the metrics.
  void setFont(const std::wstring& name, float size, bool bold, bool italic, bool strike, bool vertical);

  uint32_t glyphIndex(char32_t codePoint) const;
  // The vertical form of a character's glyph (the face's "vert" substitution), else the glyph.
  uint32_t verticalGlyph(char32_t codePoint, uint32_t glyph) const;
  GlyphDesignMetrics designMetrics(uint32_t glyph) const;
  // The glyph's outline at the current size with its origin at (x, y), filled by winding.
  QPainterPath outline(uint32_t glyph, float x, float y) const;
  // The area a pen of the width (pixels), caps, join and miter limit (in widths) covers along the
  // glyph's outline, placed as outline() places it. Kept per glyph and pen in design units.
  QPainterPath strokeOutline(uint32_t glyph, float x, float y, float width, int cap, int join, float miterLimit) const;
  // Whether the face has its own vertical metrics (vhea/vmtx). Without them a vertical glyph
  // advances by the face's ascent plus descent and sits centred in that advance.
  bool hasVerticalMetrics() const;
  // The same for every selection of the same face.
  const void* identity() const { return data_.get(); }

  float size = 0;
  bool vertical = false;
  float lineAdvance = 0;
  float baseline = 0;
  float strikeThickness = 0;
  float strikePosition = 0;
  float designScale = 0;
  // Design metrics of the face.
  int32_t unitsPerEm = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t lineGap = 0;

  struct Data;

private:
  std::shared_ptr<Data> data_;
};

} // namespace Resource
