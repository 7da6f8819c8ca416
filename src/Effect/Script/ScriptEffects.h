#pragma once
// The script-driven effects: the classes made from script files (objects, animation filters,
// camera effects, scene changes), which take a dropped file into their first file item, and the
// built-in "スクリプト制御", whose script is the text of its own item.
#include <mutex>
#include <string>

#include "Effect/Item/EffectItemText.h"
#include "Effect/Output/OutputShaderEffect.h"
#include "Effect/Script/ScriptEffect.h"

namespace Effect {

class ScriptEffectDropFile : public ScriptEffect {
public:
  using ScriptEffect::ScriptEffect;

  // Code 2 (a file dropped on the object) sets the first file item's path; code 100 (its field
  // asks for the popup) shows that path at the cursor. Without a file item nothing is handled.
  bool itemEvent(EffectEvent& event) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
  // The first file item's row asks for that popup.
  void customizeItemControls(Component::EffectSetting& block) override;
  // The script's first file item (in item order), or none.
  EffectItem* findFileItem() const;
};

// "obj2" scripts: the script makes the object's image.
class ScriptInput : public ScriptEffectDropFile {
public:
  explicit ScriptInput(const std::wstring& name);
  std::shared_ptr<EffectBase> create() override { return createShared<ScriptInput>(); }
  VideoImage inputVideo(Render::ObjectContext& context) override;
};

// "anm2" scripts: the object image goes in, the script's image comes out.
class ScriptFilter : public ScriptEffectDropFile {
public:
  explicit ScriptFilter(const std::wstring& name);
  std::shared_ptr<EffectBase> create() override { return createShared<ScriptFilter>(); }
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
};

// "cam2" scripts: run once per frame while the camera control whose chain holds them opens; the
// context then carries the camera's record (Render::ObjectContext::openingCamera).
class CameraScript : public ScriptEffectDropFile {
public:
  explicit CameraScript(const std::wstring& name);
  std::shared_ptr<EffectBase> create() override { return createShared<CameraScript>(); }
  void preInputVideo(Render::ObjectContext& context) override;
};

// "scn2" scripts: a scene change drawn by its script, which gets a copy of the before image as
// its object image and the progress 0..1; what it leaves as object image is not drawn.
class SceneChangeScript : public ScriptEffectDropFile, public OutputShaderEffect {
public:
  explicit SceneChangeScript(const std::wstring& name);
  std::shared_ptr<EffectBase> create() override { return createShared<SceneChangeScript>(); }
  // The before image, as "シーンチェンジ" renders it.
  void preInputVideo(Render::ObjectContext& context) override;
  void controlVideo(Render::ObjectContext& context) override;
  // The context's view as it stands: the placement the script reads and draws with.
  void getOutputView(OutputView& view, Render::ObjectContext& context) override;
  // The script's own drawing: the image with the view's placement onto the target.
  bool drawWithOwnView(const OutputView& view, Media::ResourceBuffer& target, const VideoImage& image,
                       Media::VertexList* vertexList) override;
};

// "スクリプト制御": the script typed into the object runs in the restricted state.
class ScriptEdit : public ScriptEffect {
public:
  ScriptEdit();
  explicit ScriptEdit(const std::wstring&) : ScriptEdit() {}
  std::shared_ptr<EffectBase> create() override;
  // A fresh common resource on the default engine.
  void createCommonResource() override;
  void shareResource(EffectBase& prototype) override;
  VideoImage filterVideo(VideoImage image, Render::ObjectContext& context) override;
  // The text of "スクリプト" in UTF-8, converted again only after the text changed.
  std::string scriptText();

  EffectItemText script{&items, L"スクリプト", L""};

private:
  std::mutex textMutex_; // the objects' jobs of several renders may run the same instance
  std::wstring convertedFrom_;
  std::string converted_;
};

} // namespace Effect
