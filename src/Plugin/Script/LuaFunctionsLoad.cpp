// obj.load and setfont: the script replaces its object image by a movie frame, an image file, a
// text in the font state setfont sets, a figure, a plain plane, a part of the frame or of the
// temporary buffer, another layer's object or the previous object's image.
#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "Cache/CacheService.h"
#include "Cache/ImageCache.h"
#include "Cache/VramCache.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/Input/TextInput.h"
#include "Media/Gpu/RenderBuffer.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Image/SvgDocument.h"
#include "Media/Text/TextDraw.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputService.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Render/ObjectContext.h"
#include "Render/RenderVideoWorker.h"
#include "Render/ResourceCache.h"
#include "Resource/FigureImage.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin::LuaFunctions {
namespace {

// The font state of texts that scripts load: one for the process, used under the script lock.
struct TextState {
  // Each font field keeps its last value between setfont calls until resetTextState puts the
  // defaults back.
  std::wstring font;
  double size = 40;
  // Stored as the script gave it; loadText cuts it to 0 .. 6 before it picks the decoration.
  lua_Integer type = 0;
  Media::ColorF color{1, 1, 1, 1};
  Media::ColorF color2{0, 0, 0, 1};
};
TextState textState;

// Assigning a fresh TextState restores the member defaults above, so a field added there is reset
// too.
void resetTextState() { textState = TextState(); }

// Installed once: every effect run starts from the default state.
[[maybe_unused]] const bool kResetInstalled = (LuaInstance::resetDrawingState = &resetTextState, true);

// None is the answer for a name that matches no source; load then treats its first argument as a
// file name or text.
enum class Source { Movie, Image, Text, Figure, Plane, FrameBuffer, TempBuffer, Layer, Before, None };

constexpr struct {
  const char* name;
  Source source;
} kSources[] = {
    {"movie", Source::Movie},           {"image", Source::Image}, {"text", Source::Text},
    {"figure", Source::Figure},         {"plane", Source::Plane}, {"framebuffer", Source::FrameBuffer},
    {"tempbuffer", Source::TempBuffer}, {"layer", Source::Layer}, {"before", Source::Before},
};

// The match is exact and case-sensitive: "movie" gives Movie, while "Movie" gives None and so ends
// up in sourceOf as a text or file name.
Source sourceNamed(const char* name)
{
  for (const auto& entry : kSources)
    if (std::strcmp(entry.name, name) == 0)
      return entry.source;
  return Source::None;
}

// Unpacks 0xRRGGBB into channels of 0 .. 1, so 0xff8000 becomes about (1, 0.502, 0). Bits above
// the low 24 are masked off; alpha comes only from the parameter.
Media::ColorF colorOf(lua_Integer rgb, float alpha)
{
  return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f, alpha};
}

// The loader's arguments as read from Lua (before any C++ object lives).
struct LoadArguments {
  Source source = Source::None;
  // Points into a string owned by Lua. It stays valid because the argument remains on the stack
  // for the whole call.
  const char* text = nullptr; // file, text or figure name
  // 2 when the script named the source, 1 when the source was derived from the first argument
  // itself.
  int first = 1;              // index of the loader's first argument
  int top = 0;
  // The meaning of each slot depends on the source; readArguments fills what the matching loader
  // reads, so the two have to change together.
  double number[4] = {};
  lua_Integer integer[4] = {};
  // Tells an omitted argument from one given as 0. The loaders choose their defaults by these
  // marks and not by the value.
  bool has[5] = {};
  bool flag = false;
};

// Takes what follows the last dot and lowers ASCII letters only: "clip.MP4" gives "mp4". A name
// with no dot, or with nothing after it, gives an empty string.
std::wstring lowerExtension(const std::string& name)
{
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return {};
  std::wstring extension = System::utf8ToWide(name.substr(dot + 1));
  for (wchar_t& c : extension)
    if (c >= L'A' && c <= L'Z')
      c = wchar_t(c - L'A' + L'a');
  return extension;
}

// Returns a position in getFigures(), which loadFigure uses to index the same list, or -1 if no
// figure has exactly that name.
int figureIndex(const std::wstring& name)
{
  const auto& figures = Resource::FigureResource::getFigures();
  for (std::size_t i = 0; i < figures.size(); ++i)
    if (figures[i].name == name)
      return int(i);
  return -1;
}

// The source a file name or text stands for.
Source sourceOf(const char* text)
{
  const std::wstring extension = lowerExtension(text);
  // Without the input service, or without an extension, the tables are skipped and only the figure
  // and text cases are left.
  if (InputService* inputs = InputService::Get(); inputs && !extension.empty()) {
    // Images are tested before videos, so an extension that stands in both tables loads as a still
    // image.
    if (inputs->getImageTable().count(extension))
      return Source::Image;
    if (inputs->getVideoTable().count(extension))
      return Source::Movie;
  }
  if (extension == L"svg")
    return Source::Figure;
  // Figure names are compared after the extensions, and whatever matches nothing becomes a text.
  // For that reason no input gives None here.
  if (figureIndex(System::utf8ToWide(text)) >= 0)
    return Source::Figure;
  return Source::Text;
}

// Reads what each loader takes; a wrong type raises the binding's argument error here.
void readArguments(const LuaModule& m, lua_State* L, LoadArguments& a)
{
  const int n = a.first;
  // A nil counts as absent, so a script can skip an optional argument: with "figure", a name, nil
  // and 50, the colour keeps its default and the size is 50.
  auto present = [&](int i) { return a.top >= i && m.lua_type(L, i) != LUA_TNIL; };
  switch (a.source) {
  case Source::Movie:
    a.text = m.luaL_checklstring(L, n, nullptr);
    if ((a.has[0] = present(n + 1)))
      a.number[0] = m.luaL_checknumber(L, n + 1);
    if (present(n + 2))
      a.integer[0] = m.luaL_checkinteger(L, n + 2);
    break;
  case Source::Image:
    a.text = m.luaL_checklstring(L, n, nullptr);
    break;
  case Source::Text:
    a.text = m.luaL_checklstring(L, n, nullptr);
    // The first number is the display speed and the second the elapsed time; loadText works out
    // the elapsed time itself when it is absent.
    if ((a.has[0] = present(n + 1)))
      a.number[0] = m.luaL_checknumber(L, n + 1);
    if ((a.has[1] = present(n + 2)))
      a.number[1] = m.luaL_checknumber(L, n + 2);
    break;
  case Source::Figure:
    // After the name come colour, size, line width and a flag. Colour and size go to the integer
    // slots, the line width to number[0].
    a.text = m.luaL_checklstring(L, n, nullptr);
    if ((a.has[0] = present(n + 1)))
      a.integer[0] = m.luaL_checkinteger(L, n + 1);
    if ((a.has[1] = present(n + 2)))
      a.integer[1] = m.luaL_checkinteger(L, n + 2);
    if ((a.has[2] = present(n + 3)))
      a.number[0] = m.luaL_checknumber(L, n + 3);
    a.flag = a.top >= n + 4 && m.lua_toboolean(L, n + 4) != 0;
    break;
  case Source::Plane:
    // Width and height are required, the colour is optional.
    a.integer[0] = m.luaL_checkinteger(L, n);
    a.integer[1] = m.luaL_checkinteger(L, n + 1);
    if ((a.has[0] = present(n + 2)))
      a.integer[2] = m.luaL_checkinteger(L, n + 2);
    break;
  case Source::FrameBuffer:
    // The direct flag is the last argument when it stands alone or after the four numbers.
    if (a.top == n || a.top == n + 4)
      a.flag = m.lua_toboolean(L, a.top) != 0;
    // The range counts as given from the fourth argument on. With the source named, n is 2: a
    // range alone makes top 5, a range and the flag make top 6, and the flag alone makes top 2.
    if ((a.has[0] = a.top >= n + 3))
      for (int i = 0; i < 4; ++i)
        a.number[i] = m.luaL_checknumber(L, n + i);
    break;
  case Source::TempBuffer:
    // One argument is enough to ask for a range, and then all four have to be numbers or the
    // argument error is raised.
    if ((a.has[0] = a.top >= n))
      for (int i = 0; i < 4; ++i)
        a.number[i] = m.luaL_checknumber(L, n + i);
    break;
  case Source::Layer:
    a.integer[0] = m.luaL_checkinteger(L, n);
    a.flag = a.top >= n + 1 && m.lua_toboolean(L, n + 1) != 0;
    break;
  case Source::Before:
  case Source::None:
    break;
  }
}

using Image = ScriptPluginInstance::Image;

// A missing image passes through as null, so a failed read clears the object image in the callers
// instead of leaving the old one.
Image uploaded(const std::shared_ptr<Media::ImageBuffer>& image)
{
  return image ? Image(Cache::makeResourceBuffer(image, {})) : nullptr;
}

// The 30 stands in for a missing scene or a rate that is not positive, which keeps the divisions
// by the rate valid. Rate and scale form a fraction: 30000 and 1001 mean 30000 / 1001 frames per
// second.
double sceneRate(const Render::ObjectContext& context)
{
  return context.scene && context.scene->videoRate > 0 ? double(context.scene->videoRate) : 30.0;
}
double sceneScale(const Render::ObjectContext& context)
{
  return context.scene && context.scene->videoScale > 0 ? double(context.scene->videoScale) : 1.0;
}

// Returns the movie's length in seconds.
double loadMovie(LuaInstance& instance, Render::ObjectContext& context, const LoadArguments& a)
{
  const std::wstring path = instance.resolvePath(a.text);
  const int start = context.object ? context.object->startFrame : 0;
  // Without a given time, the movie runs along with the object. At frame 90 with start 30, offset
  // 0, rate 30 and scale 1, it shows the picture at (90 - 30 - 0) * 1 / 30 = 2 seconds.
  const double seconds =
      a.has[0] ? a.number[0]
               : double(context.frame - start - context.frameOffset) * sceneScale(context) / sceneRate(context);
  Cache::CacheService* caches = Cache::CacheService::Get();
  instance.setObjectBuffer(caches ? uploaded(caches->getImageCache().getFrameImage(path, 0, seconds)) : nullptr);
  InputService* inputs = InputService::Get();
  const std::shared_ptr<InputFile> file = inputs ? inputs->getInputFile(path, 1) : nullptr;
  // A file that does not open has length 0; the rate test also protects the division below. The
  // image has been set by then either way.
  if (!file || file->rate == 0)
    return 0;
  // 300 frames at rate 30000 and scale 1001 give 300 * 1001 / 30000 = 10.01 seconds.
  return double(file->videoFrameCount) * double(file->scale) / double(file->rate);
}

void loadImage(LuaInstance& instance, const LoadArguments& a)
{
  Cache::CacheService* caches = Cache::CacheService::Get();
  instance.setObjectBuffer(caches ? uploaded(caches->getImageCache().getImage(instance.resolvePath(a.text))) : nullptr);
}

void loadText(LuaInstance& instance, Render::ObjectContext& context, const LoadArguments& a)
{
  const int start = context.object ? context.object->startFrame : 0;
  Media::TextDraw::Params p;
  p.text = System::utf8ToWide(a.text);
  p.fontName = textState.font;
  p.size = float(textState.size);
  // The clamp keeps the type within 0 .. 6 and makes the narrowing to 32 bits lossless, since
  // setfont accepts any integer.
  const auto& decoration = Effect::TextInput::decoration(int32_t(std::clamp<lua_Integer>(textState.type, 0, 6)));
  p.outlineFactor = decoration.edge;
  p.shadowFactor = decoration.shadow;
  p.roundJoins = decoration.roundJoins;
  p.first = textState.color;
  p.second = textState.color2;
  p.displaySpeed = a.has[0] ? a.number[0] : 0.0;
  // Uses context.time, where loadMovie uses the frame number; start and offset are subtracted in
  // the same way to get seconds since the object began.
  p.elapsed =
      a.has[1] ? a.number[1] : (context.time - start - context.frameOffset) * sceneScale(context) / sceneRate(context);
  Media::TextDraw layout(std::move(p));
  // This pass has no target and comes before the size is read, because the checks below need the
  // measured width and height.
  layout.drawLines(nullptr);
  const double width = std::ceil(layout.imageWidth()), height = std::ceil(layout.imageHeight());
  // Written with negations so that a NaN size returns here too. The object keeps the image it had.
  if (!(width >= 1) || !(height >= 1))
    return;
  // Checked before drawToBuffer, so an oversized text raises an error before an image for it is
  // drawn.
  if (width > Media::TextDraw::kMaxImageSide || height > Media::TextDraw::kMaxImageSide)
    throw std::runtime_error("text image too large");
  std::unique_ptr<Media::ResourceBuffer> image = layout.drawToBuffer();
  // release() hands the buffer over to the shared pointer; a null result leaves the object image
  // unchanged.
  if (image)
    instance.setObjectBuffer(Image(image.release()));
}

void loadFigure(LuaInstance& instance, Render::ObjectContext& context, const LoadArguments& a)
{
  // Defaults are white, a side of 100 and a line width of 4000.
  const Media::ColorF color = a.has[0] ? colorOf(a.integer[0], 1) : Media::ColorF{1, 1, 1, 1};
  const lua_Integer size = a.has[1] ? a.integer[1] : 100;
  const float lineWidth = a.has[2] ? float(a.number[0]) : 4000.0f;
  // A size of zero or less is not an error: the object is left without an image.
  if (size <= 0) {
    instance.setObjectBuffer(nullptr);
    return;
  }
  // Tested while the size is still a lua_Integer, because the conversion to 32 bits below would
  // wrap a larger value into a valid-looking one.
  if (size > lua_Integer(Media::ResourceBuffer::maxSide))
    throw std::runtime_error("invalid figure size");
  const std::uint32_t side = std::uint32_t(size);
  const Resource::FigureColor rgba{color.r, color.g, color.b, color.a};
  const std::wstring name = System::utf8ToWide(a.text);
  const int index = figureIndex(name);
  // A registered figure takes precedence over a file of the same name; only a name that is not in
  // the list is looked up on disk.
  if (index >= 0) {
    Resource::FigureScene scene;
    if (context.scene) {
      // Negative sizes are cut to 0 first; converted directly to unsigned they would become huge.
      scene.width = std::uint32_t(std::max(0, context.scene->width));
      scene.height = std::uint32_t(std::max(0, context.scene->height));
    }
    const auto& entry = Resource::FigureResource::getFigures()[std::size_t(index)];
    instance.setObjectBuffer(
        Image(Resource::renderFigure(entry, scene, side, side, rgba, lineWidth, a.flag).release()));
    return;
  }
  std::error_code error;
  // The overload with an error code does not throw for a missing path, so the script sees the
  // message below.
  if (!std::filesystem::is_regular_file(std::filesystem::path(a.text), error))
    throw std::runtime_error("figure not exist");
  std::unique_ptr<Media::ResourceBuffer> image = Media::renderSvgFile(name, side, side, rgba);
  if (!image)
    throw std::runtime_error("not supported figure file");
  instance.setObjectBuffer(Image(image.release()));
}

void loadPlane(LuaInstance& instance, const LoadArguments& a)
{
  if (a.integer[0] < 1 || a.integer[1] < 1) {
    instance.setObjectBuffer(nullptr);
    return;
  }
  // Sides above the limit are reduced to maxSide here, whereas loadFigure raises an error. The
  // minimum is taken before the narrowing, so nothing wraps.
  const auto side = [](lua_Integer v) {
    return std::uint32_t(std::min<lua_Integer>(v, Media::ResourceBuffer::maxSide));
  };
  Image image = std::make_shared<Media::ResourceBuffer>(side(a.integer[0]), side(a.integer[1]));
  // The composition holds premultiplied colours: an opaque colour is the same either way.
  const Media::ColorF color = a.has[0] ? colorOf(a.integer[2], 1) : Media::ColorF{0, 0, 0, 0};
  const float rgba[4] = {color.r, color.g, color.b, color.a};
  // Without a colour the plane is cleared to transparent black.
  image->clear(rgba);
  instance.setObjectBuffer(std::move(image));
}

struct Region {
  std::uint32_t x, y, w, h;
};

// x within 0..width, y within 0..height, then w and h within what is left.
Region clampRegion(const double v[4], std::uint32_t width, std::uint32_t height)
{
  const auto clampTo = [](double value, double high) {
    // NaN is handled apart because clamp would hand it through, and converting it to an unsigned
    // integer is undefined. Fractions are cut off.
    return std::isnan(value) ? 0u : std::uint32_t(std::clamp(value, 0.0, high));
  };
  Region r;
  r.x = clampTo(v[0], width);
  r.y = clampTo(v[1], height);
  // Uses the clamped x, so x + w cannot pass the right edge. In a 100 x 60 buffer, {80, -5, 50,
  // 30} becomes x 80, y 0, w 20, h 30.
  r.w = clampTo(v[2], double(width - r.x));
  r.h = clampTo(v[3], double(height - r.y));
  return r;
}

void loadFrameBuffer(LuaInstance& instance, Render::ObjectContext& context, const LoadArguments& a)
{
  Media::RenderBuffer* frame = context.view.target;
  // With no target to read, the object keeps its image.
  if (!frame)
    return;
  Region r{0, 0, frame->width(), frame->height()};
  if (a.has[0])
    r = clampRegion(a.number, frame->width(), frame->height());
  // A range that lies outside, or has no width or height, is logged and leaves the object image
  // alone; the script goes on.
  if (r.w == 0 || r.h == 0) {
    System::Log::script(instance.scriptName().c_str(), "invalid framebuffer range");
    return;
  }
  Image copy(frame->createResourceBuffer(a.flag).release());
  // The full range needs no second buffer: the copy itself becomes the object image.
  if (r.x == 0 && r.y == 0 && r.w == frame->width() && r.h == frame->height()) {
    instance.setObjectBuffer(std::move(copy));
    return;
  }
  Image part = std::make_shared<Media::ResourceBuffer>(r.w, r.h);
  part->copyRegion(*copy, std::int32_t(r.x), std::int32_t(r.y), r.w, r.h);
  instance.setObjectBuffer(std::move(part));
}

void loadTempBuffer(LuaInstance& instance, Render::ObjectContext& context, const LoadArguments& a)
{
  // Found by name among the context's resources; a script that has not created it gets the error
  // below.
  const Image temp = context.resources ? context.resources->find("tempbuffer") : nullptr;
  if (!temp)
    throw std::runtime_error("tempbuffer not exist");
  Region r{0, 0, temp->width(), temp->height()};
  if (a.has[0])
    r = clampRegion(a.number, temp->width(), temp->height());
  if (r.w == 0 || r.h == 0) {
    System::Log::script(instance.scriptName().c_str(), "invalid tempbuffer range");
    return;
  }
  if (!instance.objectImage) {
    instance.setObjectBuffer(Image(temp->clone().release()));
    return;
  }
  // A local reference, so the size and the number of holders can be tested before anything is
  // written.
  Image image = instance.objectImage;
  if (image->width() != r.w || image->height() != r.h) {
    // A new image of the region's size, not the one the object shares with whoever drew it.
    image = std::make_shared<Media::ResourceBuffer>(r.w, r.h);
  } else if (image.use_count() > 2) {
    // Two references are expected, this local one and the instance's. A third means somebody else
    // shows the same pixels, so the write goes to a clone.
    image = Image(image->clone().release());
  }
  // Reached with an image of exactly the region's size, either new, cloned or held by the object
  // alone.
  image->copyRegion(*temp, std::int32_t(r.x), std::int32_t(r.y), r.w, r.h);
  instance.setObjectBuffer(std::move(image));
}

bool carriesVideo(const Effect::EffectBase& effect)
{
  return effect.media == Effect::MediaType::Video || effect.media == Effect::MediaType::VideoAudio;
}

void loadLayer(LuaInstance& instance, Render::ObjectContext& context, const LoadArguments& a)
{
  // Cleared first, so each early return below leaves the object with no image instead of its
  // former one.
  instance.setObjectBuffer(nullptr);
  // Scripts count layers from 1: layer 3 is entry 2. The range test that follows comes before the
  // conversion to int, so a large number cannot wrap into a valid index.
  const lua_Integer index = a.integer[0] - 1;
  if (!context.scene || index < 0 || index >= context.scene->getLayerCount())
    return;
  const Edit::LayerEntry& entry = context.scene->getLayerEntry(int(index));
  if (entry.settings()->hide)
    return;
  std::shared_ptr<Edit::Object> object = entry.findObjectAt(context.frame);
  if (!object || object->chain.empty())
    return;
  // The chain was found not to be empty just above. Only an enabled input that carries video can
  // deliver an image.
  const Effect::EffectBase& first = *object->chain.front();
  if (first.type != Effect::EffectType::Input || first.disabled || !carriesVideo(first))
    return;
  // The other object is drawn with a copy of the context, so the changed layer, chain and current
  // object do not leak into the running script's own. The copy starts with the neutral view that
  // runLoader has just set.
  Render::ObjectContext copy = context;
  copy.layer = std::int32_t(index);
  copy.imageReadOnly = false;
  copy.vertexList.reset();
  copy.chain = std::make_shared<Render::ObjectContext::Chain>(1, object);
  copy.setCurrent(object);
  Effect::VideoImage image = object->chain.front()->inputVideo(copy);
  // With the flag, the enabled video filters run over the image in chain order, and the loop ends
  // as soon as one returns nothing.
  if (a.flag)
    for (const auto& effect : object->chain) {
      if (!image)
        break;
      if (effect->type == Effect::EffectType::Filter && !effect->disabled && carriesVideo(*effect))
        image = effect->filterVideo(std::move(image), copy);
    }
  // The script gets a clone, so writing into it leaves the layer's own image untouched.
  if (image)
    instance.setObjectBuffer(Image(image->clone().release()));
}

void loadBefore(LuaInstance& instance, Render::ObjectContext& context)
{
  Render::RenderVideoWorker* worker = context.worker;
  if (!worker || !worker->previousObjectImage) {
    instance.setObjectBuffer(nullptr);
    return;
  }
  // The image is taken out of the worker, so loading "before" again finds nothing and clears the
  // object image until the worker is given a new one.
  Image image = std::move(worker->previousObjectImage);
  worker->previousObjectImage.reset();
  // The last object may have drawn a shared image as it is (a cached still): scripts write into
  // what they load, so they get their own copy then.
  if (image.use_count() > 1)
    image = Image(image->clone().release());
  instance.setObjectBuffer(std::move(image));
}

// Runs the loader; returns its result count (the movie's length is put into `length`).
int runLoader(LuaInstance& instance, const LoadArguments& a, double& length)
{
  Render::ObjectContext& context = instance.getRenderVideoTarget();
  // Pixels a script put are in the buffers before any of them is read or replaced.
  instance.flushPixelWrites();
  // The view goes back to neutral before every loader, including those that then leave the image
  // as it was. loadLayer depends on this order, as it copies the context.
  Effect::OutputView& view = context.view;
  view.x = view.y = view.z = 0;
  view.rotationX = view.rotationY = view.rotationZ = 0;
  view.scaleX = view.scaleY = view.scaleZ = 1;
  view.centerX = view.centerY = view.centerZ = 0;
  view.alpha = 1;
  int results = 0;
  switch (a.source) {
  case Source::Movie:
    length = loadMovie(instance, context, a);
    // Only a movie returns a value to the script: its length, which load pushes.
    results = 1;
    break;
  case Source::Image:
    loadImage(instance, a);
    break;
  case Source::Text:
    loadText(instance, context, a);
    break;
  case Source::Figure:
    loadFigure(instance, context, a);
    break;
  case Source::Plane:
    loadPlane(instance, a);
    break;
  case Source::FrameBuffer:
    loadFrameBuffer(instance, context, a);
    break;
  case Source::TempBuffer:
    loadTempBuffer(instance, context, a);
    break;
  case Source::Layer:
    loadLayer(instance, context, a);
    break;
  case Source::Before:
    loadBefore(instance, context);
    break;
  case Source::None:
    break;
  }
  // Both calls come after the loader because they concern the new image: the script's object
  // variables are set again, and pixels cached from the old image must not answer later reads.
  instance.setObjectVariables();
  instance.dropPixelReadCache();
  return results;
}

} // namespace

int load(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  // Holds only plain values and pointers. A Lua argument error may jump out of the function, and
  // then no destructor is skipped.
  LoadArguments a;
  a.top = m.lua_gettop(L);
  const char* first = m.luaL_checklstring(L, 1, nullptr);
  a.source = sourceNamed(first);
  a.first = 2;
  if (a.source == Source::None) {
    // The first argument is the name or text itself, so the loader's arguments start there:
    // "movie", "a.mp4", 2 has the time in slot 3, and "a.mp4", 2 has it in slot 2.
    a.first = 1;
    bool known = false;
    luaGuard(L, [&] {
      a.source = sourceOf(first);
      // Reached only if sourceOf did not throw; otherwise known stays false and the load type is
      // refused below.
      known = true;
      return 0;
    });
    if (!known || a.source == Source::None)
      return m.luaL_error(L, "invalid load type");
  }
  readArguments(m, L, a);
  // An empty file or figure name leaves the object image as it is.
  if ((a.source == Source::Movie || a.source == Source::Image || a.source == Source::Figure) && !*a.text)
    return 0;
  double length = 0;
  const int results = luaGuard(L, [&] {
    if (!LuaInstance::current)
      throw std::runtime_error("no script instance.");
    return runLoader(*LuaInstance::current, a, length);
  });
  // Pushed out here, once the guarded part and its C++ objects are finished.
  if (results)
    m.lua_pushnumber(L, length);
  return results;
}

int setfont(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  const int top = m.lua_gettop(L);
  const char* name = m.luaL_checklstring(L, 1, nullptr);
  // Counts arguments and does not test for nil, so a nil in the middle raises the argument error
  // instead of being skipped.
  const bool hasSize = top >= 2, hasType = top >= 3, hasColor = top >= 4, hasColor2 = top >= 5;
  const double size = hasSize ? m.luaL_checknumber(L, 2) : 0;
  const lua_Integer type = hasType ? m.luaL_checkinteger(L, 3) : 0;
  const lua_Integer color = hasColor ? m.luaL_checkinteger(L, 4) : 0;
  const lua_Integer color2 = hasColor2 ? m.luaL_checkinteger(L, 5) : 0;
  // A size that no text image can have ends the run instead of sizing one.
  if (hasSize && !(size >= 0 && size <= Media::TextDraw::kMaxImageSide))
    return m.luaL_error(L, "invalid font size");
  return luaGuard(L, [&] {
    textState.font = System::utf8ToWide(name);
    // Omitted settings keep their previous values: a call with a name and 20, then one with a name
    // only, still draws at size 20.
    if (hasSize)
      textState.size = size;
    if (hasType)
      textState.type = type;
    if (hasColor)
      textState.color = colorOf(color, 1);
    if (hasColor2)
      textState.color2 = colorOf(color2, 1);
    return 0;
  });
}

} // namespace Plugin::LuaFunctions
