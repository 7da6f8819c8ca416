#pragma once
// The script-driven effects: the classes made from script files (objects, animation filters,
// camera effects, scene changes), which take a dropped file into their first file item, and the
// built-in "スクリプト制御", whose script is the text of its own item.
#include "Effect/EffectItemText.h"
#include "Effect/ScriptEffect.h"

namespace Effect {

class ScriptEffectDropFile : public ScriptEffect {
public:
  using ScriptEffect::ScriptEffect;

  // Code 2 (a file dropped on the object) sets the first file item's path; code 100 (its field
  // asks for the popup) shows that path at the cursor. Without a file item nothing is handled.
  bool itemEvent(EffectEvent& event) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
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

// "cam2" scripts: run with the camera control.
class CameraScript : public ScriptEffectDropFile {
public:
  explicit CameraScript(const std::wstring& name);
  std::shared_ptr<EffectBase> create() override { return createShared<CameraScript>(); }
};

// "scn2" scripts: a scene change.
class SceneChangeScript : public ScriptEffectDropFile {
public:
  explicit SceneChangeScript(const std::wstring& name);
  std::shared_ptr<EffectBase> create() override { return createShared<SceneChangeScript>(); }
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

  EffectItemText script{&items, L"スクリプト", L""};
};

} // namespace Effect
