#pragma once
// One font family of the system font list: its name and its registration order.
#include <cstdint>
#include <string>

namespace Media {

struct FontDefine {
  std::wstring name;
  int32_t order = 0;
};

} // namespace Media
