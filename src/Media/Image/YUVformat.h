#pragma once
// Named YUV <-> RGB matrices of system.conf ("YUV2RGB" and "RGB2YUV"), turned into the constant
// blocks of the conversion shaders, with the lookups that choose an entry.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Media {

class YUVformat {
public:
  // One setting line: the value text and its location text (file, line, section, key) for errors.
  struct Setting {
    std::string value;
    std::wstring placeText;
  };
  // The "Constant" block of yuvToRgb / rgbToYuv: transform rows 0..3, then offset.
  struct Block {
    std::array<float, 4> transform[4];
    std::array<float, 4> offset;
  };
  static_assert(sizeof(Block) == 80);

  struct ColorValues {
    explicit ColorValues(const Setting& setting);
    std::wstring name;
    std::int32_t threshold = 0;
    double k[9] = {};
  };

  struct Entry {
    std::wstring name;
    Block limited;
    Block full;
    Block wide16; // 16-bit SNORM images
    std::int32_t threshold = 0;
  };

  // Fills both tables from the setting lines (at most 100 each; a caller stops at the first missing
  // key). Throws "no yuv color setting" when a table ends up empty.
  static void InitializeColorTable(const std::vector<Setting>& yuv2rgb, const std::vector<Setting>& rgb2yuv);
  static void clear();

  static const std::vector<Entry>& yuvToRgb();
  static const std::vector<Entry>& rgbToYuv();

  // Index chosen automatically for an image height.
  static std::size_t autoIndex(const std::vector<Entry>& table, std::int32_t height);
  // Index + 1 of the named entry, or 0 when empty or unknown.
  static std::size_t nameIndex(const std::vector<Entry>& table, const std::wstring& name, bool rgbTable);
  // Choice n > 0: entry n - 1 (beyond the end: the last); 0: automatic for the height.
  static const Entry& choose(const std::vector<Entry>& table, std::uint32_t choice, std::int32_t height);
};

} // namespace Media
