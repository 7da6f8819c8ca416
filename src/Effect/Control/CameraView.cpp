/*
 * Converts the scene's free-camera view to and from one line of text, with the default view
 * standing as an empty text.
 */
#include "Effect/Control/CameraView.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Effect {

bool CameraView::isDefault() const
{
  return positionX == 0.0f && positionY == 0.0f && positionZ == -1024.0f && rotationX == 0.0f && rotationY == 0.0f &&
         rotationZ == 0.0f;
}

void CameraView::fromString(const std::string& text)
{
  std::vector<std::string> pieces;
  size_t begin = 0;
  for (;;) {
    size_t comma = text.find(',', begin);
    // At the last piece comma is npos, and npos - begin still exceeds the rest of the text, so
    // substr takes everything left.
    pieces.push_back(text.substr(begin, comma - begin));
    if (comma == std::string::npos)
      break;
    begin = comma + 1;
  }
  if (pieces.size() != 6)
    return;
  float* targets[6] = {&positionX, &positionY, &positionZ, &rotationX, &rotationY, &rotationZ};
  for (size_t i = 0; i < 6; ++i) {
    const char* start = pieces[i].c_str();
    char* end = nullptr;
    // strtof does not clear errno on success, so an old ERANGE would reject a good number without
    // this reset.
    errno = 0;
    float value = std::strtof(start, &end);
    if (end == start || errno == ERANGE)
      return;
    *targets[i] = value;
  }
}

std::string CameraView::toString() const
{
  if (isDefault())
    return {};
  char buffer[256];
  std::snprintf(buffer, sizeof(buffer), "%f,%f,%f,%f,%f,%f", positionX, positionY, positionZ, rotationX, rotationY,
                rotationZ);
  return buffer;
}

} // namespace Effect
