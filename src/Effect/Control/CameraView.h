#pragma once
// The view of a scene's free camera: position and rotation, followed by view state of the preview.
#include <string>

namespace Effect {

class CameraView {
public:
  float positionX = 0.0f;
  float positionY = 0.0f;
  float positionZ = -1024.0f;
  float rotationX = 0.0f;
  float rotationY = 0.0f;
  float rotationZ = 0.0f;

  bool isDefault() const;
  // Six comma-separated numbers set the six values in order; another count changes nothing;
  // a number that does not convert ends the conversion (the values before it stay). Never throws.
  void fromString(const std::string& text);
  // Empty for the default view; otherwise the six values with "%f" joined by ",".
  std::string toString() const;

  bool operator==(const CameraView&) const = default;
};

} // namespace Effect
