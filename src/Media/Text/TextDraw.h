#pragma once
// Lays text out glyph by glyph in one face per run and draws it with QPainter: inline tags change
// colour, font, size, style, outline, pen position, display speed and waits, and clear the page.
// A run makes two passes: measuring (no surface: line records, extents, margins) and drawing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Media/Draw/Color.h"
#include "Media/Text/TextTag.h"
#include "Resource/FontFace.h"
#include "Resource/FontGlyph.h"

class QPainter;

namespace Media {

class ResourceBuffer;
struct StrokeStyle;

class TextDraw {
public:
  struct Params {
    std::wstring text;
    std::wstring fontName; // empty: the style's default family
    float size = 40;
    float outlineFactor = 0; // outline width = factor x size
    float shadowFactor = 0;  // > 0: a shadow, and the second colour's alpha times the factor
    bool roundJoins = true;
    bool bold = false, italic = false;
    bool vertical = false;
    float lineAlign = 0; // 0 start, 0.5 centre, 1 end
    float charSpacing = 0;
    float lineSpacing = 0;
    double elapsed = 0;      // seconds since the object's start
    double displaySpeed = 0; // characters per second; 0 or less shows everything at once
    ColorF first{1, 1, 1, 1};
    ColorF second{0, 0, 0, 1};
    // Looks a preset colour name up (for the colour tag); none: names are never found.
    std::function<bool(const std::wstring&, ColorF&)> findColor;
  };

  struct LineRecord {
    float height, baseline, start, length;
  };
  struct Cell {
    int32_t glyph;
    float time;
    int32_t x, y, width, height;
    float centerX, centerY, z;
  };

  explicit TextDraw(Params params);
  ~TextDraw();
  TextDraw(const TextDraw&) = delete;
  TextDraw& operator=(const TextDraw&) = delete;

  // One pass over the whole text: measures without a painter, draws with one.
  void drawLines(QPainter* painter);
  // Measures when not yet measured; then the whole text into a new image of its measured size
  // (none when nothing was laid out).
  std::unique_ptr<ResourceBuffer> drawToBuffer();
  // The part of the whole text's image from (x, y) of the given size (none when empty or larger
  // than an image may be).
  std::unique_ptr<ResourceBuffer> drawRegion(int32_t x, int32_t y, uint32_t width, uint32_t height);
  // Per-glyph mode: draws every glyph into its cell of a sheet and hands each cell inside the
  // sheet to the callback as an image of its own, with (glyph, time, x, y, z).
  void splitGlyphImages(
      const std::function<void(std::unique_ptr<ResourceBuffer>, int32_t, float, float, float, float)>& callback);

  // Driving the line loop by hand (display time without drawing).
  void beginLayout(bool withSurface);
  bool layoutLine();
  void pushLine();
  // Moves to the next line as drawLines does.
  void advanceLine();

  // Image size of the whole text and of the sheet (ceil of the extents).
  double imageWidth() const;
  double imageHeight() const;
  // Largest side a text image may have: a bigger one is not made. The measuring pass stops where
  // the image (the sheet when perGlyph is set) grows past it: the rest of a huge text is never
  // laid out, and the image's extents stay past the limit.
  static constexpr double kMaxImageSide = 16384;
  bool stoppedAtLimit() const { return stopped_; }

  // Results of the measuring pass.
  float maxWidth = 0, maxHeight = 0;
  float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  int32_t glyphCount() const { return glyphIndex_; }
  float sheetWidth = 0, sheetHeight = 0;
  double displayTime() const { return accumTime_; }
  const std::vector<LineRecord>& lines() const { return lines_; }
  const std::vector<Cell>& cells() const { return cells_; }
  bool perGlyph = false; // one image per glyph from a sheet; set before measuring

private:
  void setFont(const std::wstring& name, float size, float outline, bool bold, bool italic, bool strike);
  void startLine();
  bool tryTag();
  void growLine();
  void prepareGlyph(char32_t c);
  void drawGlyph(float x, float y);
  void flushStrikeLine();
  float& along() { return params_.vertical ? penY_ : penX_; }
  // While measuring: the extents that decide (the image or the sheet) are past kMaxImageSide.
  bool pastLimit() const;

  Params params_;
  TextTagScanner tags_{params_.text};
  QPainter* painter_ = nullptr;
  size_t pos_ = 0;
  float penX_ = 0, penY_ = 0, penZ_ = 0;
  float lineHeight_ = 0, lineBaseline_ = 0, lineStart_ = 0, lineLength_ = 0;
  Resource::FontFace face_;
  float size_ = 0, outline_ = 0, shadowOffset_ = 0, m_ = 0, m2_ = 0;
  const StrokeStyle* style_ = nullptr;
  std::wstring fontName_;
  ColorF first_, second_;
  double timePerChar_ = 0, accumTime_ = 0;
  int32_t charsSinceWait_ = 0, glyphIndex_ = 0, firstShown_ = 0;
  int32_t lineIndex_ = 0, glyphsInLine_ = 0;
  bool measured_ = false;
  bool stopped_ = false;
  std::vector<LineRecord> lines_;
  float rowX_ = 0, rowY_ = 0, rowHeight_ = 0;
  std::vector<Cell> cells_;
  int32_t cellX_ = 0, cellY_ = 0, cellWidth_ = 0, cellHeight_ = 0;
  struct Strike {
    float cross, thickness, start, end;
  } strike_{};
  bool strikePending_ = false;
  Resource::FontGlyph glyph_;
};

} // namespace Media
