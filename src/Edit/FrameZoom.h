#pragma once
// Timeline zoom of a scene: an int clamped to 20..100000, stepped through a fixed table.
#include <array>

namespace Edit {

class FrameZoom {
public:
  static constexpr int kMin = 20;
  static constexpr int kMax = 100000;
  static constexpr int kDefault = 10000;
  static const std::array<int, 27> kTable;

  FrameZoom() = default;
  explicit FrameZoom(int value) { *this = value; }
  FrameZoom& operator=(int value)
  {
    value_ = value;
    onAssigned();
    return *this;
  }
  int value() const { return value_; }
  operator int() const { return value_; }

  // Index of the first table value not below the zoom (lower bound).
  static int findZoomLevel(int zoom);
  // The table value `steps` places from the current one; a value between two entries counts as
  // the lower one.
  static FrameZoom stepZoomLevel(int zoom, int steps);

private:
  // Runs on every assignment: keeps the value inside the zoom range.
  void onAssigned();
  int value_ = kDefault;
};

} // namespace Edit
