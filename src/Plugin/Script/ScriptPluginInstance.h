#pragma once
// One evaluation of one script: the render context, the object image the script transforms, the
// script effect or movement that runs and the options script functions set. Before a run it
// copies the object's and the items' values into the script (fields of `obj` and assignments
// put in front of the text), after it the object's placement back into the context.
#include <cstdint>
#include <memory>
#include <string>

namespace Effect {
class EffectBase;
class EffectItemNumber;
class MovementBase;
struct OutputView;
} // namespace Effect
namespace Media {
class PixelCpuImage;
class PixelWriteBatch;
class ResourceBuffer;
class VertexList;
} // namespace Media
namespace Render {
struct ObjectContext;
struct SectionInfo;
} // namespace Render

namespace Plugin {

class ScriptInstance;
struct ScriptInformation;
struct ScriptPixelView;

class ScriptPluginInstance {
public:
  using Image = std::shared_ptr<Media::ResourceBuffer>;

  virtual ~ScriptPluginInstance();
  ScriptPluginInstance(const ScriptPluginInstance&) = delete;
  ScriptPluginInstance& operator=(const ScriptPluginInstance&) = delete;

  // One run of an effect script (UTF-8); throws on a script error.
  virtual void executeEffect(const std::string& text);
  // One run of a movement script: its returned number (0 for none); throws on a script error.
  virtual double executeMovement(const std::string& text);
  // The object's values into `obj` (w, h, index, num, id, effect_id, frame, time, totalframe,
  // totaltime, framerate, screen_w, screen_h, layer; for video x..alpha).
  virtual void setObjectVariables();
  // After a run: offsets, rotations, centre, scale (zoom, aspect) and alpha back into the context.
  virtual void getObjectVariables();
  // The effect's items as fields of `obj` or assignments in front of the text.
  virtual void setScriptVariables();
  // `obj`'s field (0 when not a number), with `obj` on top of the stack.
  virtual double getFieldNumber(const char* name);
  virtual void setFieldNumber(const char* name, double value);
  virtual void setFieldBoolean(const char* name, bool value);

  // The image the script works on; the one held before is freed. None empties it. Both first
  // apply the pixel writes still queued.
  void setObjectBuffer(Image image);
  Image takeObjectBuffer();
  // putpixel writes the object image's CPU copy (or queues writes into the frame buffer); they
  // reach the buffer here, before anything else uses it (every buffer the script functions
  // resolve, the object image handed on, the end of the run).
  void flushPixelWrites();
  // Drops getpixel's read-back copy; the second form only when it was read from that buffer
  // (a ResourceBuffer or the frame's RenderBuffer).
  void dropPixelReadCache();
  void dropPixelReadCache(const void* buffer);
  // The fast path of a LuaJIT state (pixelView) reads the read-back copy and writes the object
  // image's CPU copy in place while they are handed over; these take them back before anything
  // else may change them.
  void closePixelReads();
  void closePixelWrites();
  // The number item a script names: "track" + name for a name starting with a digit, else
  // "@local " + name; none when missing or not a number item.
  Effect::EffectItemNumber* findNumberItem(const char* name) const;
  // Draws an image as the object's output would, with the view's transform and blend.
  void drawWithOutputView(const Effect::OutputView& view, Media::ResourceBuffer& target, const Image& image,
                          Media::VertexList* vertexList);
  // A file name of a script made absolute: a name starting with "/" stays, any other goes below
  // the running script's folder.
  std::wstring resolvePath(const char* fileName) const;

  // Each throws "not effect script." / "not movement script." when its part is missing.
  Render::ObjectContext& getRenderVideoTarget() const;
  ScriptInstance& getEffect() const;
  const Effect::MovementBase& getMovement() const;
  const Effect::EffectItemNumber& getEffectItem() const;
  const Render::SectionInfo& getTargetSection() const;

  // The running script's name (the place of its log lines) and folder; empty without one.
  const std::wstring& scriptName() const;
  const std::wstring& scriptFolder() const;

  // Fields, in the order of the instance record.
  const Render::ObjectContext* context = nullptr;
  Image objectImage;
  Image drawTarget;
  // getpixel's read-back copy (a Media::ImageBuffer) and the buffer it was read from (an object
  // image or cache entry, held so that its address is not reused, or the frame buffer).
  std::shared_ptr<void> pixelReadImage;
  const void* pixelReadSource = nullptr;
  std::shared_ptr<void> pixelReadHold;
  std::unique_ptr<Media::PixelWriteBatch> pixelWrites;
  // putpixel's CPU copy of the object image (16-bit float images), uploaded at the flush.
  std::unique_ptr<Media::PixelCpuImage> pixelCopy;
  ScriptPixelView* pixelView = nullptr;
  // What a native function keeps across a Lua call that may raise (no C++ object may live on
  // the stack then); released by the function or with the instance.
  std::shared_ptr<void> callHold;
  std::wstring messageText;
  float sceneChangeProgress = 0.0f;
  bool drawState = false;
  std::int32_t pixelType = 0;
  std::int32_t pixelGetFrameBuffer = 0;
  std::int32_t pixelPutFrameBuffer = 0;
  std::int32_t pixelBlend = -1;
  const ScriptInformation* information = nullptr;
  Render::ObjectContext* renderVideoTarget = nullptr;
  ScriptInstance* effect = nullptr;
  const Effect::MovementBase* movement = nullptr;
  const Effect::EffectItemNumber* movementItem = nullptr;
  const Render::SectionInfo* targetSection = nullptr;

protected:
  ScriptPluginInstance();
};

} // namespace Plugin
