#pragma once
// Clamping that stays sane when the upper bound lies below the lower one (a view larger than its
// range, a track of no length): the lower bound wins.
#include <algorithm>

namespace Control {

template <class T>
constexpr T clampRange(T v, T lo, T hi)
{
  return std::max(lo, std::min(v, hi));
}

} // namespace Control
