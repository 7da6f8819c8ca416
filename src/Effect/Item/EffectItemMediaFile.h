#pragma once
// Media chosen by file or by scene of the project (exactly one of them, or neither), and the
// mask source: a built-in figure, an image file, a scene or a named buffer ("*" + name).
// Scenes are written by their names.
#include <cstdint>
#include <memory>

#include "Effect/Item/EffectItemSelect.h"

namespace Media {
class ResourceBuffer;
}
namespace Render {
struct ObjectContext;
}

namespace Effect {

class EffectItemCheck;

class EffectItemMediaFile : public EffectItem {
public:
  EffectItemMediaFile(ItemList* list, std::wstring name);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  const std::wstring* getFilePath() const override;
  void setFilePath(const std::wstring& path) override;

  // The scene when the current project has it, else none.
  void setScene(int32_t id);

  // The picture at the context's frame: a still file's image (shared, read only), or the frame of a
  // movie or of a scene at the object's time (modulo the media's length when looping); none
  // without media, for the root scene, or while a scene's frame is not in the cache.
  std::shared_ptr<Media::ResourceBuffer> getImage(const Render::ObjectContext& context, bool loop) const;
  // Asks the caches for the same picture ahead (on the walking thread).
  void prefetchImage(const Render::ObjectContext& context, bool loop) const;

  std::wstring filter;
  std::wstring path;
  int32_t scene = -1;
  int32_t frames = 0; // 0 = not known yet
};

class EffectItemMaskSelect : public EffectItem {
public:
  EffectItemMaskSelect(ItemList* list, std::wstring name, EffectItemCheck* fitScene = nullptr);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  const std::wstring* getFilePath() const override;
  void setFilePath(const std::wstring& path) override;

  void setScene(int32_t id);

  // The mask for a width x height: a figure drawn white (its luminance is its coverage), a scene's
  // frame, a copy of the context's named buffer, or an image file (shared, read only); none when
  // nothing is chosen or the source is missing.
  std::shared_ptr<Media::ResourceBuffer> getMaskImage(const Render::ObjectContext& context, std::uint32_t width,
                                                      std::uint32_t height) const;
  // Asks the caches for a file or a scene's frame ahead; figures and buffers need nothing.
  void prefetchMaskImage(const Render::ObjectContext& context) const;
  // Whether a file dropped on the effect can be its mask: its extension is one the input service
  // reads still images from (the effects that take their mask from this item answer with it).
  static bool acceptsImageFile(const std::wstring& path);

  const EffectItemSelect::SharedList* figures;
  int32_t figure = 1;
  int32_t scene = -1;
  std::wstring source; // an image path, or "*" + the name of a buffer of the render context
  EffectItemCheck* fitScene;
};

// The name of a scene of the current project, or none; the id of the scene of a name, or -1.
const std::wstring* findSceneName(int32_t id);
int32_t findSceneId(const std::wstring& name);

} // namespace Effect
