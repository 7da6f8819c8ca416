/*
 * Fills the four shared stroke styles once, on the first call of shared(); a field not set here
 * keeps the default of Media::StrokeStyle.
 */
#include "Resource/StrokeStyleList.h"

namespace Resource {

StrokeStyleList::StrokeStyleList()
{
  styles_[Dot].dash = Qt::CustomDashLine;
  styles_[Dot].pattern = {3.0, 3.0};
  styles_[Dash].dash = Qt::DashLine;
  styles_[Round].cap = Qt::RoundCap;
  styles_[Round].join = Qt::RoundJoin;
  styles_[Round].miterLimit = 1.0f;
  styles_[Bevel].join = Qt::BevelJoin;
  styles_[Bevel].miterLimit = 1.0f;
}

const StrokeStyleList& StrokeStyleList::shared()
{
  static const StrokeStyleList list;
  return list;
}

} // namespace Resource
