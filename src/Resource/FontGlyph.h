#pragma once
// The glyph being laid out: its index in the current face and its metrics at the face's size.
#include <cstdint>

#include "Resource/FontFace.h"

namespace Resource {

class FontGlyph {
public:
  // Horizontal writing: the glyph sits on the line's baseline.
  void setGlyph(const FontFace& face, char32_t codePoint, float lineBaseline);
  // Vertical writing: the glyph's vertical form, centred on the column of the line.
  void setGlyphVertical(const FontFace& face, char32_t codePoint, float lineBaseline);

  float advanceX = 0, advanceY = 0;
  float offsetX = 0, offsetY = 0;
  float leftBearing = 0, rightBearing = 0, topBearing = 0, bottomBearing = 0;
  // How far ink reaches outside the advance box on each side (0 when it does not).
  float overhangLeft = 0, overhangRight = 0, overhangTop = 0, overhangBottom = 0;
  char32_t codePoint = 0;
  uint32_t index = 0;
  GlyphDesignMetrics metrics;

private:
  void scale(const FontFace& face);
};

} // namespace Resource
