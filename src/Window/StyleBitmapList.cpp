/*
 * Paints the small icons of the user interface with QPainter. The constructor gives each entry a
 * generator that holds a numeric id; when it runs, loadFromResource() turns the id back into the
 * entry's index and draw() paints that picture on a fresh canvas. The id table runs parallel to
 * the enum of the header, so the way from entry to id and back depends on their common order. The
 * helpers above draw() hold shapes that two or three entries share in different colours or
 * variants.
 */
#include "Window/StyleBitmapList.h"

#include <QPainter>
#include <QPainterPath>
#include <stdexcept>

namespace Window {
namespace {

// Indexed by Entry, so a new entry needs its id at the same position: ArrowUp is entry 3 and has
// id 133. The ids must stay distinct, because loadFromResource() stops at the first match.
const int kIds[StyleBitmapList::Count] = {136, 138, 137, 133, 134, 141, 142, 149, 144, 145, 147, 148,
                                          152, 153, 150, 151, 154, 155, 156, 157, 159, 160, 162, 163};

const QColor kWhite(240, 240, 240), kGrey(128, 128, 128), kGreen(80, 200, 90);

// Sets only the brush and relies on draw() having switched the pen off; with a pen both shapes
// would get outlines.
void camera(QPainter& p, QColor c)
{
  p.setBrush(c);
  p.drawRoundedRect(QRectF(3, 10, 18, 14), 2, 2);
  p.drawPolygon(QPolygonF({QPointF(21, 15), QPointF(29, 10), QPointF(29, 24), QPointF(21, 19)}));
}

void magnifier(QPainter& p, bool plus)
{
  p.setPen(QPen(kWhite, 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(13, 13), 8, 8);
  p.drawLine(QPointF(19, 19), QPointF(28, 28));
  if (plus) {
    p.setPen(QPen(kWhite, 2));
    p.drawLine(QPointF(9, 13), QPointF(17, 13));
    p.drawLine(QPointF(13, 9), QPointF(13, 17));
  }
}

void lock(QPainter& p, QColor c, bool open)
{
  p.setPen(QPen(c, 3));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
  // closed shackle spans 180 degrees from right to left; the open one stops after 150, so its left
  // end hangs free.
  p.drawArc(QRectF(9, 4, 14, 16), 0, open ? 150 * 16 : 180 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRect(QRectF(6, 14, 20, 14));
}

void scissors(QPainter& p, QColor c)
{
  p.setPen(QPen(c, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(8, 24), 4, 4);
  p.drawEllipse(QPointF(18, 24), 4, 4);
  p.drawLine(QPointF(10, 21), QPointF(20, 4));
  p.drawLine(QPointF(16, 21), QPointF(6, 4));
  p.setPen(QPen(c, 2, Qt::DotLine));
  p.drawLine(QPointF(27, 2), QPointF(27, 30));
}

void chain(QPainter& p, QColor c)
{
  p.setPen(QPen(c, 3));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(3, 11, 15, 10), 5, 5);
  p.drawRoundedRect(QRectF(14, 11, 15, 10), 5, 5);
}

QImage draw(int entry)
{
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so this must come before any drawing. An entry
  // without a case below returns this transparent image.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  switch (entry) {
  case StyleBitmapList::CameraGreen:
    camera(p, kGreen);
    break;
  case StyleBitmapList::CameraWhite:
    camera(p, kWhite);
    break;
  case StyleBitmapList::CameraGrey:
    camera(p, kGrey);
    break;
  case StyleBitmapList::ArrowUp:
  case StyleBitmapList::ArrowDown: {
    // The arrows stand on an opaque black square. The down arrow is the up arrow mirrored by y =
    // 32 - y: the tip moves from 9 to 23 and the bar from 4..7 to 25..28.
    img.fill(Qt::black);
    const bool up = entry == StyleBitmapList::ArrowUp;
    p.setBrush(kWhite);
    p.drawRect(QRectF(6, up ? 4 : 25, 20, 3));
    p.drawPolygon(up ? QPolygonF({QPointF(16, 9), QPointF(6, 19), QPointF(26, 19)})
                     : QPolygonF({QPointF(16, 23), QPointF(6, 13), QPointF(26, 13)}));
    p.drawRect(QRectF(12, up ? 19 : 5, 8, 8));
    break;
  }
  case StyleBitmapList::Loop:
    p.setPen(QPen(kWhite, 3));
    // The arcs cover 30 to 180 and 210 to 360 degrees, which leaves two opposite gaps of 30
    // degrees in the ring.
    p.drawArc(QRectF(5, 5, 22, 22), 30 * 16, 150 * 16);
    p.drawArc(QRectF(5, 5, 22, 22), 210 * 16, 150 * 16);
    break;
  case StyleBitmapList::Speaker:
    p.setBrush(kWhite);
    p.drawPolygon(
        QPolygonF({QPointF(3, 12), QPointF(9, 12), QPointF(16, 5), QPointF(16, 27), QPointF(9, 20), QPointF(3, 20)}));
    p.setPen(QPen(kWhite, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(12, 9, 10, 14), -60 * 16, 120 * 16);
    p.drawArc(QRectF(10, 4, 18, 24), -60 * 16, 120 * 16);
    break;
  case StyleBitmapList::ZoomIn:
    magnifier(p, true);
    break;
  case StyleBitmapList::Search:
    magnifier(p, false);
    break;
  case StyleBitmapList::Lock:
    lock(p, kWhite, false);
    break;
  case StyleBitmapList::LockOpen:
    lock(p, kGrey, true);
    break;
  case StyleBitmapList::Clipping:
    scissors(p, kWhite);
    break;
  case StyleBitmapList::ClippingGrey:
    scissors(p, kGrey);
    break;
  case StyleBitmapList::Link:
    chain(p, kWhite);
    break;
  case StyleBitmapList::LinkGrey:
    chain(p, kGrey);
    break;
  case StyleBitmapList::Film:
    p.setBrush(kWhite);
    p.drawRect(QRectF(6, 2, 20, 28));
    p.setBrush(Qt::black);
    for (int i = 0; i < 5; ++i) {
      p.drawRect(QRectF(7, 4 + i * 5.5, 3, 3));
      p.drawRect(QRectF(22, 4 + i * 5.5, 3, 3));
    }
    p.drawRect(QRectF(12, 5, 8, 9));
    p.drawRect(QRectF(12, 18, 8, 9));
    break;
  case StyleBitmapList::Picture:
    p.setPen(QPen(kWhite, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 5, 26, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawPolygon(QPolygonF({QPointF(5, 25), QPointF(13, 14), QPointF(19, 21), QPointF(22, 17), QPointF(27, 25)}));
    p.drawEllipse(QPointF(22, 11), 2.5, 2.5);
    break;
  case StyleBitmapList::Gear:
    p.setBrush(kWhite);
    for (int i = 0; i < 8; ++i) {
      // Each tooth is drawn pointing up from the centre. Restoring the transform keeps the
      // rotations from adding up, and the disc drawn afterwards covers the inner ends of the
      // teeth.
      p.save();
      p.translate(16, 16);
      p.rotate(i * 45);
      p.drawRect(QRectF(-2.5, -14, 5, 6));
      p.restore();
    }
    p.drawEllipse(QPointF(16, 16), 9, 9);
    p.setBrush(Qt::transparent);
    // A transparent brush changes nothing in the normal mode; Clear erases the pixels and so cuts
    // the hole. It stays set on the painter, so the hole has to be drawn last.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(16, 16), 4, 4);
    break;
  case StyleBitmapList::Sparkles:
    p.setBrush(kWhite);
    // Four-pointed stars: tips at distance r, notches at r / 4 in both directions. The first has
    // its top tip at (11, 4) and the next notch at (13, 10).
    for (auto [cx, cy, r] : {std::tuple{11.0, 12.0, 8.0}, {24.0, 8.0, 4.0}, {23.0, 24.0, 5.0}})
      p.drawPolygon(QPolygonF({QPointF(cx, cy - r), QPointF(cx + r / 4, cy - r / 4), QPointF(cx + r, cy),
                               QPointF(cx + r / 4, cy + r / 4), QPointF(cx, cy + r), QPointF(cx - r / 4, cy + r / 4),
                               QPointF(cx - r, cy), QPointF(cx - r / 4, cy - r / 4)}));
    break;
  case StyleBitmapList::TextT:
    p.setBrush(kWhite);
    p.drawRect(QRectF(5, 4, 22, 4));
    p.drawRect(QRectF(14, 4, 4, 24));
    p.drawRect(QRectF(10, 26, 12, 2));
    break;
  case StyleBitmapList::Pipette:
    p.setPen(QPen(kWhite, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 26), QPointF(20, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(23, 9), 5, 5);
    break;
  case StyleBitmapList::Clock:
    p.setPen(QPen(kWhite, 2));
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.drawLine(QPointF(16, 16), QPointF(16, 8));
    p.drawLine(QPointF(16, 16), QPointF(22, 19));
    break;
  case StyleBitmapList::ColorCircles:
    // Plus adds the channels, so red and green overlap to yellow and the middle, where all three
    // circles meet, becomes white.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.setBrush(QColor(0, 255, 0));
    p.drawEllipse(QPointF(20, 12), 8, 8);
    p.setBrush(QColor(0, 0, 255));
    p.drawEllipse(QPointF(16, 20), 8, 8);
    break;
  case StyleBitmapList::Layers:
    p.setPen(QPen(kWhite, 2));
    // The black fill hides the sheets behind, so the drawing order is back to front.
    p.setBrush(Qt::black);
    p.drawRect(QRectF(12, 4, 15, 15));
    p.drawRect(QRectF(8, 9, 15, 15));
    p.drawRect(QRectF(4, 14, 15, 15));
    break;
  default:
    break;
  }
  return img;
}

} // namespace

int StyleBitmapList::resourceId(int entry) { return kIds[entry]; }

QImage StyleBitmapList::loadFromResource(int resourceId)
{
  // Id 133 is found at index 3 and draws ArrowUp; an id that is not in the table throws.
  for (int i = 0; i < Count; ++i)
    if (kIds[i] == resourceId)
      return draw(i);
  throw std::runtime_error("FindResource() failed.\n\n[Place]\nMedia::ImageService::loadFromResource()");
}

StyleBitmapList::StyleBitmapList()
{
  // The id is captured by value because the generator outlives the loop variable.
  for (int i = 0; i < Count; ++i)
    entries_[i].setGenerator(
        [id = kIds[i]](std::unique_ptr<QImage>* out) { *out = std::make_unique<QImage>(loadFromResource(id)); });
}

} // namespace Window
