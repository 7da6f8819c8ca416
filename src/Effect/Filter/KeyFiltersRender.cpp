// What the keying filters do at render time.
#include <algorithm>
#include <cmath>

#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "Effect/Filter/ColorFilters.h"
#include "Effect/Filter/KeyFilters.h"
#include "Media/Gpu/Direct3DService.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Render/ObjectContext.h"
#include "Resource/SharedResourceSet.h"
#include "Shader/PixelShaderList.h"

namespace Effect {

namespace {

constexpr float kPi = 3.14159265f;
constexpr std::uint32_t kFloatFormat = 10; // RGBA16F: the key map keeps signed U and V
constexpr std::uint32_t kSumFormat = 41;   // R32F: row sums of the full map's weights (特定色域変換)

struct Yuv {
  float y, u, v;
};
// The U and V weights each add up to zero, so a grey gives a colour difference of about zero. Pure
// green gives y 0.587, u -0.331, v -0.419.
Yuv toYuv(const float c[3])
{
  return {0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2], -0.169f * c[0] - 0.331f * c[1] + 0.5f * c[2],
          0.5f * c[0] - 0.419f * c[1] - 0.081f * c[2]};
}

// The item's rounded value limited to its range (values from curves or files may lie outside).
int roundedItem(const EffectItemNumber& item, const Render::ObjectContext& context, int minimum, int maximum)
{
  const double v = item.getValue(context);
  // NaN and infinity have no defined llround result, so they become the minimum. Finite values are
  // limited as 64-bit integers before they are narrowed to int.
  if (!std::isfinite(v))
    return minimum;
  return int(std::clamp<long long>(std::llround(v), minimum, maximum));
}

// A new image of the size in the composition's pixel format.
std::shared_ptr<Media::ResourceBuffer> newImage(const Media::ResourceBuffer& like)
{
  // Every caller's pass writes each pixel.
  return Media::ResourceBuffer::create(like.width(), like.height(), Media::Direct3DService::require().pixelFormat,
                                       Media::ResourceBuffer::Contents::Overwritten);
}

// The row-sum pass's constant: the radius, in the shared 16-byte buffer.
void sumRows(Media::PixelShader& shader, Media::ResourceBuffer& destination, Media::ResourceBuffer& map, int range)
{
  Shader::PixelShaderList& list = Resource::SharedResourceSet::require().shaders();
  // The buffer is always updated as a whole 16 bytes, so the radius is padded with three zeros.
  const std::int32_t k[4] = {range, 0, 0, 0};
  list.smallConstants.update(k);
  shader.drawSourceConstant(destination, map, &list.smallConstants, nullptr);
}

} // namespace

namespace {

// "特定色域変換" makes its map with the registered "クロマキー": the link is made once at
// registration (whichever of the two registers later), before any frame renders.
void linkChromaKey()
{
  EffectDefine* key = EffectService::findEffectDefine(L"クロマキー");
  EffectDefine* change = EffectService::findEffectDefine(L"特定色域変換");
  // The first of the two to register finds the other one missing and leaves here; the second
  // registration then completes the link.
  if (!key || !change)
    return;
  auto prototype = std::dynamic_pointer_cast<ChromaKeyFilter>(key->getPrototype());
  auto* target = dynamic_cast<ColorChangeFilter*>(change->getPrototype().get());
  if (!prototype || !target || !target->hasCommonResource())
    return;
  ColorChangeFilter::CommonResource& resource = target->commonResource();
  // A link that already exists is kept, so running this from both registrations is harmless to the
  // first result.
  if (!resource.chromaKey)
    resource.chromaKey = prototype;
}

} // namespace

void ChromaKeyFilter::onRegistered() { linkChromaKey(); }

void ColorChangeFilter::onRegistered() { linkChromaKey(); }

void ChromaKeyFilter::uploadConstants(const float key[3], double hueRange, double saturationRange, int range,
                                      bool colorCorrection, bool transparencyCorrection)
{
  const Yuv k = toYuv(key);
  Constants c{};
  // The hue is an angle in half turns, -1 to 1: pure green gives about -0.71. A grey has no hue
  // and takes 0.
  c.keyH = (k.u == 0.0f && k.v == 0.0f) ? 0.0f : std::atan2(k.v, k.u) / kPi;
  // The floor keeps the saturation of a grey key above zero, and with it lenS for a range above 0.
  c.keyS = std::max(std::sqrt(k.u * k.u + k.v * k.v), 0.001f);
  c.lenH = float(hueRange / 256.0);
  // The saturation range is relative to the key's own saturation: the default 96 accepts a
  // distance of 0.375 x keyS.
  c.lenS = float(saturationRange * c.keyS / 256.0);
  c.keyU = k.u;
  c.keyV = k.v;
  c.range = range;
  // One over the number of pixels in the correction square, which turns a sum into a mean: range 2
  // covers 5 x 5 pixels and gives 0.04.
  c.divie = 1.0f / float((2 * range + 1) * (2 * range + 1));
  c.correct = colorCorrection ? 1.0f : 0.0f;
  // The flag is inverted: the shader gets 0 when transparency correction is on and 1 when it is
  // off.
  c.transparent = transparencyCorrection ? 0.0f : 1.0f;
  // The true length is used here rather than the floored keyS, so the direction really has length
  // 1; a length of zero must not be divided by.
  const double length = std::hypot(double(k.u), double(k.v));
  c.keyDirection[0] = length > 0 ? float(k.u / length) : 1.0f;
  c.keyDirection[1] = length > 0 ? float(k.v / length) : 0.0f;
  commonResource().constants.update(&c);
}

std::unique_ptr<Media::ResourceBuffer> ChromaKeyFilter::makeDiffMap(Media::ResourceBuffer& image, const float key[3],
                                                                    double hueRange, double saturationRange, int range,
                                                                    bool colorCorrection, bool transparencyCorrection)
{
  CommonResource& resource = commonResource();
  // The upload has to come before the draw, which reads the key and ranges from this buffer. The
  // buffer is shared through commonResource, so a later upload replaces these values.
  uploadConstants(key, hueRange, saturationRange, range, colorCorrection, transparencyCorrection);
  auto map = Media::ResourceBuffer::create(image.width(), image.height(), kFloatFormat,
                                           Media::ResourceBuffer::Contents::Overwritten);
  resource.map.drawSourceConstant(*map, image, &resource.constants, nullptr);
  return map;
}

std::unique_ptr<Media::ResourceBuffer> ChromaKeyFilter::sumMapRows(Media::ResourceBuffer& map, int range)
{
  // The sums keep the map's full width and height, because only the horizontal half of the square
  // is added up here.
  auto rows = Media::ResourceBuffer::create(map.width(), map.height(), kSumFormat,
                                            Media::ResourceBuffer::Contents::Overwritten);
  sumRows(commonResource().rowSum, *rows, map, range);
  return rows;
}

VideoImage ChromaKeyFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image || keyColor.none)
    return image;
  CommonResource& resource = commonResource();
  // The limit of 8 also protects the index below, as there are eight edge shaders.
  const int r = roundedItem(edge, context, 0, 8);
  const auto rgb = keyColor.getColor(context);
  const float key[3] = {rgb[0], rgb[1], rgb[2]};
  uploadConstants(key, hueRange.getValue(context), saturationRange.getValue(context), r, colorCorrection.value != 0,
                  transparencyCorrection.value != 0);
  // Without edge correction one pass makes each pixel's map from its colour and applies it.
  if (r < 1) {
    // The result needs its own texture, since Direct3D does not let a pass read the texture it is
    // drawing to.
    VideoImage out = newImage(*image);
    resource.combine.drawSourceConstant(*out, *image, &resource.constants, nullptr);
    return out;
  }
  // One pass makes the map once a pixel and sums the weights over each pixel's square (see
  // ChromaKeyEdge.hlsli): 64 columns by 120 rows a group.
  VideoImage out = newImage(*image);
  Media::Direct3DService& d3d = Media::Direct3DService::require();
  d3d.setPixelShaderResource(0, image->getShaderResourceView());
  d3d.setComputeUav(0, *out);
  resource.constants.bind(0);
  // The group counts round up so that a partly filled group still runs: 1920 x 1080 takes 30 x 9
  // groups, and a width of 1921 takes 31 columns.
  resource.edge[r - 1].dispatch((image->width() + 63) / 64, (image->height() + 119) / 120, 1);
  // The compute pass was bound by hand, so it is also unbound by hand; a texture left bound for
  // reading could not be a target for the next draw.
  d3d.clearPixelShaderResources(0, 1);
  d3d.unbindRenderTargets();
  return out;
}

// The image itself is changed: a map of what to keep is made in a separate texture and then
// multiplied into the image. With edge correction, the erode pass works out that factor from the
// map and its row sums.
VideoImage ColorKeyFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image || keyColor.none)
    return image;
  CommonResource& resource = commonResource();
  Resource::SharedResourceSet& set = Resource::SharedResourceSet::require();
  const int k = roundedItem(edge, context, 0, 80);
  const auto rgb = keyColor.getColor(context);
  const float color[3] = {rgb[0], rgb[1], rgb[2]};
  const Yuv key = toYuv(color);
  // Ranges are given in 4096ths: the default 400 becomes about 0.098. The colour range is used for
  // both U and V.
  const float lenY = float(luminanceRange.getValue(context) / 4096.0);
  const float lenC = float(colorRange.getValue(context) / 4096.0);
  // At the largest correction, 80, the square holds 161 x 161 = 25921 pixels, which still fits an
  // int easily.
  const Constants c{{key.y, key.u, key.v}, k, {lenY, lenC, lenC}, 1.0f / float((2 * k + 1) * (2 * k + 1))};
  resource.constants.update(&c);
  auto map =
      Media::ResourceBuffer::create(image->width(), image->height(), Media::Direct3DService::require().maskFormat,
                                    Media::ResourceBuffer::Contents::Overwritten);
  resource.map.drawSourceConstant(*map, *image, &resource.constants, nullptr);
  // Blend 8: the image multiplied by the value drawn.
  if (k < 1) {
    set.shaders().copy.drawSource(*image, *map, set.blends().get(8));
    return image;
  }
  auto rows = Media::ResourceBuffer::create(image->width(), image->height(), kSumFormat,
                                            Media::ResourceBuffer::Contents::Overwritten);
  sumRows(resource.rowSum, *rows, *map, k);
  // drawTwoSources takes no constant buffer and the row sum has just drawn with the small shared
  // one, so the filter's own constants must be bound again before the erode pass.
  resource.constants.bind(0);
  resource.erode.drawTwoSources(*image, *map, *rows, set.blends().get(8));
  return image;
}

VideoImage LuminanceKeyFilter::filterVideo(VideoImage image, Render::ObjectContext& context)
{
  if (!image)
    return image;
  CommonResource& resource = commonResource();
  Shader::PixelShaderList& list = Resource::SharedResourceSet::require().shaders();
  // The mode number goes to the shader unchanged as its type. Level and range are in 4096ths, so
  // the defaults 2048 and 512 become 0.5 and 0.125.
  const Constants c{mode.value, float(level.getValue(context) / 4096.0), float(range.getValue(context) / 4096.0), 0};
  list.smallConstants.update(&c);
  VideoImage out = newImage(*image);
  resource.key.drawSourceConstant(*out, *image, &list.smallConstants, nullptr);
  return out;
}

} // namespace Effect
