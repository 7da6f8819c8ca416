/*
 * Turns the colour setting lines into matrices and precomputes from each the three constant blocks
 * that the conversion shaders take: limited range, full range and 16-bit. InitializeColorTable
 * fills a fresh pair of tables aside and installs it only when both hold an entry, so a throw
 * leaves the earlier tables as they were. The tables and their name maps are one shared object, so
 * a reference from yuvToRgb, rgbToYuv or choose holds only until the next InitializeColorTable or
 * clear. nameIndex gives a number in the form choose takes, where 0 means automatic by height.
 */
#include "Media/Image/YUVformat.h"

#include <QString>
#include <QStringList>
#include <mutex>

#include "Media/Gpu/GpuError.h"

namespace Media {

namespace {
struct Tables {
  std::vector<YUVformat::Entry> yuv2rgb, rgb2yuv;
  std::unordered_map<std::wstring, std::size_t> yuv2rgbNames, rgb2yuvNames;
};
Tables& tables()
{
  static Tables t;
  return t;
}

std::string narrow(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

// Scales whole rows, that is the outputs of the matrix. The limited YUV to RGB block needs its
// inputs, the columns, scaled instead and is therefore filled by hand.
YUVformat::Block block(const double rows[3][3], double scale0, double scale1, double scale2,
                       std::array<float, 4> offset)
{
  YUVformat::Block b{};
  const double scales[3] = {scale0, scale1, scale2};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      b.transform[r][std::size_t(c)] = float(rows[r][c] * scales[r]);
  b.transform[3] = {0, 0, 0, 1};
  b.offset = offset;
  return b;
}
} // namespace

YUVformat::ColorValues::ColorValues(const Setting& setting)
{
  constexpr const char* place = "Media::YUVformat::ColorValues::ColorValues";
  const QStringList fields = QString::fromStdString(setting.value).split(QLatin1Char(','));
  // Name, threshold and nine coefficients. The count is tested before a field is indexed; a
  // trailing comma makes a twelfth, empty field and fails the line.
  bool ok = fields.size() == 11;
  if (ok) {
    name = fields[0].trimmed().toStdWString();
    threshold = fields[1].trimmed().toInt(&ok);
    // Each conversion overwrites ok, so the loop has to stop at the first failure or a later good
    // number would hide it.
    for (int i = 0; ok && i < 9; ++i)
      k[i] = fields[2 + i].trimmed().toDouble(&ok);
  }
  if (!ok)
    throwGpuMessage(place, "yuv color setting invalid", narrow(setting.placeText).c_str());
}

void YUVformat::InitializeColorTable(const std::vector<Setting>& yuv2rgb, const std::vector<Setting>& rgb2yuv)
{
  constexpr const char* place = "Media::YUVformat::InitializeColorTable";
  Tables t;
  std::size_t index = 0;
  for (const Setting& s : yuv2rgb) {
    // Lines past the hundredth are not even parsed, so a malformed one there does not throw.
    if (index >= 100)
      break;
    const ColorValues v(s);
    const double(&k)[9] = v.k;
    // Shader input for YUY2 is (Cb, Y, Cr); for 16-bit images (Y, Cb, Cr).
    const double yuy2Rows[3][3] = {{k[1], k[0], k[2]}, {k[4], k[3], k[5]}, {k[7], k[6], k[8]}};
    const double wideRows[3][3] = {{k[0], k[1], k[2]}, {k[3], k[4], k[5]}, {k[6], k[7], k[8]}};
    Entry e;
    e.name = v.name;
    e.threshold = v.threshold;
    e.limited = YUVformat::Block{};
    for (int r = 0; r < 3; ++r) {
      // Stretches the limited range to the full one after the offset: luma 235 gives (235 - 16) /
      // 255 * 255 / 219 = 1.
      e.limited.transform[r] = {float(yuy2Rows[r][0] * 255.0 / 224.0), float(yuy2Rows[r][1] * 255.0 / 219.0),
                                float(yuy2Rows[r][2] * 255.0 / 224.0), 0.0f};
    }
    e.limited.transform[3] = {0, 0, 0, 1};
    e.limited.offset = {float(-128.0 / 255.0), float(-16.0 / 255.0), float(-128.0 / 255.0), 0.0f};
    e.full = block(yuy2Rows, 1, 1, 1, {float(-128.0 / 255.0), 0.0f, float(-128.0 / 255.0), 0.0f});
    // A stored 4096 is read from an SNORM image as 4096 / 32767, and this factor brings it to 1.0.
    const double s16 = 32767.0 / 4096.0;
    e.wide16 = block(wideRows, s16, s16, s16, {0, 0, 0, 0});
    gpuLogInfo(place, "[YUV2RGB] %d: %s", int(index), narrow(e.name).c_str());
    // With a repeated name the map keeps the last index, while the earlier entry stays in the
    // table and can still be chosen by number.
    t.yuv2rgbNames[e.name] = index;
    t.yuv2rgb.push_back(e);
    ++index;
  }
  index = 0;
  for (const Setting& s : rgb2yuv) {
    if (index >= 100)
      break;
    const ColorValues v(s);
    const double rows[3][3] = {{v.k[0], v.k[1], v.k[2]}, {v.k[3], v.k[4], v.k[5]}, {v.k[6], v.k[7], v.k[8]}};
    Entry e;
    e.name = v.name;
    e.threshold = v.threshold;
    // The reverse of the limited range above, with the offset added last: luma 1.0 gives 219 / 255
    // + 16 / 255 = 235 / 255.
    e.limited = block(rows, 219.0 / 255.0, 224.0 / 255.0, 224.0 / 255.0,
                      {float(16.0 / 255.0), float(128.0 / 255.0), float(128.0 / 255.0), 0.0f});
    e.full = block(rows, 1, 1, 1, {0.0f, float(128.0 / 255.0), float(128.0 / 255.0), 0.0f});
    const double s16 = 4096.0 / 32767.0;
    e.wide16 = block(rows, s16, s16, s16, {0, 0, 0, 0});
    gpuLogInfo(place, "[RGB2YUV] %d: %s", int(index), narrow(e.name).c_str());
    t.rgb2yuvNames[e.name] = index;
    t.rgb2yuv.push_back(e);
    ++index;
  }
  if (t.yuv2rgb.empty() || t.rgb2yuv.empty())
    throwGpuMessage(place, "no yuv color setting");
  tables() = std::move(t);
}

void YUVformat::clear() { tables() = Tables{}; }

const std::vector<YUVformat::Entry>& YUVformat::yuvToRgb() { return tables().yuv2rgb; }
const std::vector<YUVformat::Entry>& YUVformat::rgbToYuv() { return tables().rgb2yuv; }

std::size_t YUVformat::autoIndex(const std::vector<Entry>& table, std::int32_t height)
{
  // An empty table also gives 0, so the result is no proof of an entry; choose tests for empty
  // first.
  if (table.size() < 2)
    return 0;
  // Picks the highest threshold the height reaches, the later entry on a tie. With thresholds 0,
  // 720 and 1080 a height of 800 gives index 1. Entry 0 is the starting point whatever its own
  // threshold.
  std::size_t best = 0;
  for (std::size_t i = 1; i < table.size(); ++i)
    if (height >= table[i].threshold && table[i].threshold >= table[best].threshold)
      best = i;
  return best;
}

std::size_t YUVformat::nameIndex(const std::vector<Entry>& table, const std::wstring& name, bool rgbTable)
{
  if (name.empty())
    return 0;
  // The names belong to the installed tables, so the table passed in must be the one rgbTable
  // selects; the size test keeps the index inside it.
  const auto& names = rgbTable ? tables().rgb2yuvNames : tables().yuv2rgbNames;
  const auto it = names.find(name);
  if (it == names.end() || it->second >= table.size())
    return 0;
  return it->second + 1;
}

const YUVformat::Entry& YUVformat::choose(const std::vector<Entry>& table, std::uint32_t choice, std::int32_t height)
{
  if (table.empty())
    throwGpuMessage("Media::YUVformat::choose", "no yuv color setting");
  // Choice 1 is index 0. Choice 5 in a table of three gives 4, which is then cut to 2.
  std::size_t index = choice > 0 ? std::size_t(choice - 1) : autoIndex(table, height);
  if (index >= table.size())
    index = table.size() - 1;
  return table[index];
}

} // namespace Media
