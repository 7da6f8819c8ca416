#pragma once
// Numbers read from document files, checked before they size or divide anything: a value out of
// its range is the ini range error with the value's place in the file.
#include <climits>

#include "System/Exception.h"
#include "System/IniFile.h"

namespace Edit {

// The largest frame side and audio rate a scene accepts.
inline constexpr int kMaxImageSize = 16384;
inline constexpr int kMaxAudioRate = 3072000;

inline int readIntInRange(const System::IniFile::VALUE& value, int minimum, int maximum, const char* place)
{
  const int number = value.toInt();
  if (number < minimum || number > maximum)
    throw System::makeException(place, "ini file parameter out of range.", value.getPlaceText());
  return number;
}

// An empty (missing) value gives the default.
inline int readIntInRange(const System::IniFile::VALUE& value, int defaultValue, int minimum, int maximum,
                          const char* place)
{
  if (value.text.empty())
    return defaultValue;
  return readIntInRange(value, minimum, maximum, place);
}

} // namespace Edit
