/*
 * Builds the constant icons from up to three shapes in unit coordinates: a filled triangle, a
 * filled rectangle and stroked segments. Small helpers start a glyph from one shape or add another
 * to a copy, and the constants are made once during static initialisation. RenderTarget::drawIcon
 * later scales the numbers to the wanted size and paints triangle, rectangle and segments in that
 * order, with y = 0 at the top.
 */
#include "Media/Draw/IconGlyph.h"

namespace Media {
namespace {

// The corners may come in either winding, since a single triangle fills the same both ways. The
// rectangle flag and segment list keep their empty defaults, so drawIcon paints nothing else.
IconGlyph tri(IconGlyph::Point a, IconGlyph::Point b, IconGlyph::Point c)
{
  IconGlyph g;
  g.hasTriangle = true;
  g.triangle[0] = a;
  g.triangle[1] = b;
  g.triangle[2] = c;
  return g;
}

// Takes the glyph by value and returns the changed copy, so it can wrap tri() or an empty
// IconGlyph{}.
IconGlyph withRect(IconGlyph g, float l, float t, float r, float b)
{
  g.hasRect = true;
  g.rect[0] = l;
  g.rect[1] = t;
  g.rect[2] = r;
  g.rect[3] = b;
  return g;
}

IconGlyph lines(std::vector<IconGlyph::Segment> s)
{
  IconGlyph g;
  g.segments = std::move(s);
  return g;
}

// Replaces the segment list instead of appending to it, so one call has to carry all the segments.
IconGlyph withLines(IconGlyph g, std::vector<IconGlyph::Segment> s)
{
  g.segments = std::move(s);
  return g;
}

} // namespace

const IconGlyph iconStepForward = withRect(tri({0.4f, 0.2f}, {0.4f, 0.8f}, {0.8f, 0.5f}), 0.2f, 0.2f, 0.3f, 0.8f);
const IconGlyph iconDoubleLeft = lines({{0.5f, 0.25f, 0.25f, 0.5f, 0.1f},
                                        {0.25f, 0.5f, 0.5f, 0.75f, 0.1f},
                                        {0.75f, 0.25f, 0.5f, 0.5f, 0.1f},
                                        {0.5f, 0.5f, 0.75f, 0.75f, 0.1f}});
const IconGlyph iconDoubleRight = lines({{0.25f, 0.25f, 0.5f, 0.5f, 0.1f},
                                         {0.5f, 0.5f, 0.25f, 0.75f, 0.1f},
                                         {0.5f, 0.25f, 0.75f, 0.5f, 0.1f},
                                         {0.75f, 0.5f, 0.5f, 0.75f, 0.1f}});
// The shaft starts at x = 0.5, inside the triangle whose base is at 0.55, so the overlap leaves no
// gap.
const IconGlyph iconSkipStart = withLines(tri({0.25f, 0.5f}, {0.55f, 0.2f}, {0.55f, 0.8f}),
                                          {{0.5f, 0.5f, 0.82f, 0.5f, 0.1f}, {0.22f, 0.22f, 0.22f, 0.78f, 0.1f}});
const IconGlyph iconSkipEnd = withLines(tri({0.75f, 0.5f}, {0.45f, 0.2f}, {0.45f, 0.8f}),
                                        {{0.18f, 0.5f, 0.5f, 0.5f, 0.1f}, {0.78f, 0.22f, 0.78f, 0.78f, 0.1f}});
const IconGlyph iconPlay = tri({0.3f, 0.2f}, {0.3f, 0.8f}, {0.75f, 0.5f});
const IconGlyph iconStop = withRect(IconGlyph{}, 0.25f, 0.25f, 0.75f, 0.75f);
const IconGlyph iconStepBack = withRect(tri({0.6f, 0.2f}, {0.6f, 0.8f}, {0.2f, 0.5f}), 0.7f, 0.2f, 0.8f, 0.8f);
const IconGlyph iconMinusBold = lines({{0.15f, 0.5f, 0.7f, 0.5f, 0.15f}});
// The arms cross at x = 0.6, right of the middle. They come out equally long at a width to height
// ratio of 9:16, where 0.64 * 9 = 0.36 * 16 = 5.76.
const IconGlyph iconPlusBold = lines({{0.6f, 0.32f, 0.6f, 0.68f, 0.15f}, {0.28f, 0.5f, 0.92f, 0.5f, 0.15f}});
const IconGlyph iconPlus = lines({{0.5f, 0.28f, 0.5f, 0.72f, 0.1f}, {0.28f, 0.5f, 0.72f, 0.5f, 0.1f}});
const IconGlyph iconArrowRight =
    lines({{0.25f, 0.5f, 0.75f, 0.5f, 0.1f}, {0.75f, 0.5f, 0.55f, 0.3f, 0.1f}, {0.75f, 0.5f, 0.55f, 0.7f, 0.1f}});
const IconGlyph iconArrowLeft =
    lines({{0.25f, 0.5f, 0.75f, 0.5f, 0.1f}, {0.25f, 0.5f, 0.45f, 0.3f, 0.1f}, {0.25f, 0.5f, 0.45f, 0.7f, 0.1f}});
const IconGlyph iconFolder = lines({{0.18f, 0.28f, 0.4f, 0.3f, 0.1f},
                                    {0.4f, 0.28f, 0.5f, 0.38f, 0.1f},
                                    {0.5f, 0.38f, 0.82f, 0.38f, 0.1f},
                                    {0.82f, 0.38f, 0.82f, 0.72f, 0.1f},
                                    {0.18f, 0.72f, 0.82f, 0.72f, 0.1f},
                                    {0.18f, 0.28f, 0.18f, 0.72f, 0.1f}});
const IconGlyph iconArrowUp =
    lines({{0.5f, 0.25f, 0.5f, 0.75f, 0.1f}, {0.5f, 0.25f, 0.3f, 0.45f, 0.1f}, {0.5f, 0.25f, 0.7f, 0.45f, 0.1f}});
// The last three segments have equal ends, which drawIcon turns into dots: at a height of 20 they
// are 0.175 * 20 = 3.5 pixels across, against 2 for the line strokes.
const IconGlyph iconList = lines({{0.4f, 0.2f, 0.8f, 0.2f, 0.1f},
                                  {0.4f, 0.5f, 0.8f, 0.5f, 0.1f},
                                  {0.4f, 0.8f, 0.8f, 0.8f, 0.1f},
                                  {0.2f, 0.2f, 0.2f, 0.2f, 0.175f},
                                  {0.2f, 0.5f, 0.2f, 0.5f, 0.175f},
                                  {0.2f, 0.8f, 0.2f, 0.8f, 0.175f}});
const IconGlyph iconPause = lines({{0.35f, 0.28f, 0.35f, 0.72f, 0.1f}, {0.65f, 0.28f, 0.65f, 0.72f, 0.1f}});
const IconGlyph iconTriangleDown = tri({0.2f, 0.3f}, {0.8f, 0.3f}, {0.5f, 0.75f});
const IconGlyph iconChevronRight = lines({{0.4f, 0.3f, 0.6f, 0.5f, 0.1f}, {0.6f, 0.5f, 0.4f, 0.7f, 0.1f}});
const IconGlyph iconChevronDown = lines({{0.3f, 0.4f, 0.5f, 0.6f, 0.1f}, {0.5f, 0.6f, 0.7f, 0.4f, 0.1f}});
const IconGlyph iconTriangleUp = tri({0.2f, 0.7f}, {0.8f, 0.7f}, {0.5f, 0.25f});
const IconGlyph iconTriangleLeft = tri({0.7f, 0.2f}, {0.7f, 0.8f}, {0.25f, 0.5f});
const IconGlyph iconClose = lines({{0.3f, 0.3f, 0.7f, 0.7f, 0.15f}, {0.3f, 0.7f, 0.7f, 0.3f, 0.15f}});

// The table is built on the first call and points at the constants above without copying them.
// Position matters to callers that index it: a glyph inserted in the middle shifts the later ones.
const std::vector<const IconGlyph*>& iconGlyphs()
{
  static const std::vector<const IconGlyph*> all = {
      &iconStepForward,  &iconDoubleLeft,  &iconDoubleRight, &iconSkipStart,    &iconSkipEnd, &iconPlay,
      &iconStop,         &iconStepBack,    &iconMinusBold,   &iconPlusBold,     &iconPlus,    &iconArrowRight,
      &iconArrowLeft,    &iconFolder,      &iconArrowUp,     &iconList,         &iconPause,   &iconTriangleDown,
      &iconChevronRight, &iconChevronDown, &iconTriangleUp,  &iconTriangleLeft, &iconClose};
  return all;
}

} // namespace Media
