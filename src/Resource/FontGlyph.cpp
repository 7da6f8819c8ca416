/*
 * Turns one character into its glyph index, design metrics and pen offsets; both setters look the
 * glyph up first and scale afterwards, since scaling reads the metrics just stored.
 */
#include "Resource/FontGlyph.h"

#include <algorithm>

namespace Resource {

void FontGlyph::scale(const FontFace& face)
{
  const float s = face.designScale;
  advanceX = float(metrics.advanceWidth) * s;
  advanceY = float(metrics.advanceHeight) * s;
  leftBearing = float(metrics.leftSideBearing) * s;
  rightBearing = float(metrics.rightSideBearing) * s;
  topBearing = float(metrics.topSideBearing) * s;
  bottomBearing = float(metrics.bottomSideBearing) * s;
  // A negative bearing means ink outside the advance box: -3 gives an overhang of 3, while 2 gives
  // 0.
  overhangLeft = std::max(0.0f, -leftBearing);
  overhangRight = std::max(0.0f, -rightBearing);
  overhangTop = std::max(0.0f, -topBearing);
  overhangBottom = std::max(0.0f, -bottomBearing);
}

void FontGlyph::setGlyph(const FontFace& face, char32_t c, float lineBaseline)
{
  codePoint = c;
  index = face.glyphIndex(c);
  metrics = face.designMetrics(index);
  scale(face);
  offsetX = 0;
  offsetY = lineBaseline;
}

void FontGlyph::setGlyphVertical(const FontFace& face, char32_t c, float lineBaseline)
{
  codePoint = c;
  index = face.verticalGlyph(c, face.glyphIndex(c));
  metrics = face.designMetrics(index);
  // the overhangs are measured here too: a cell sized from the previous glyph's would cut ink off
  scale(face);
  // Centres the advance on x = -lineBaseline: an advance of 20 and a baseline of 12 give -22, so
  // the box spans -22 to -2.
  offsetX = -(advanceX / 2) - lineBaseline;
  offsetY = float(metrics.verticalOriginY) * face.designScale;
}

} // namespace Resource
