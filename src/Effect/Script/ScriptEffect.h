#pragma once
// Base of the effects whose work a Lua script does: the effects made from script files and the
// built-in "スクリプト制御". One CommonResource per registered script holds its name, text, folder,
// engine and the item templates its header declared; the prototype and every instance share it,
// and each instance owns items made from the templates, found by their variable keys.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Effect/EffectBase.h"
#include "Effect/Script/ScriptFileParser.h"
#include "Plugin/Script/ScriptInformation.h"
#include "Plugin/Script/ScriptInstance.h"

namespace Media {
class ComputeShader;
class PixelShader;
} // namespace Media

namespace Effect {

class EffectItem;
class EffectItemNumber;

class ScriptEffect : public EffectBase, public Plugin::ScriptInstance, public ScriptFileParser {
public:
  // Name, information, folder, text (UTF-8), engine and legacy flag, and the items the header
  // made, in header order, under their variable keys.
  // The shaders the text declares ("--[[pixelshader@name:" ... "]]") are compiled at the first
  // request of one, under the script lock, and shared by every instance.
  struct CommonResource : Plugin::ScriptInformation {
    std::vector<std::pair<std::string, std::shared_ptr<const EffectItem>>> templates;

    // The pixel (compute) shader of that name, or none (also for a shader of the other kind).
    // The shader stays valid while the pointer is held, also across a reload of the text.
    std::shared_ptr<Media::PixelShader> findPixelShader(const std::string& name);
    std::shared_ptr<Media::ComputeShader> findComputeShader(const std::string& name);
    // Compiles the declared shaders into a new list; a compile error ends the scan with a WARN
    // line, keeping the shaders before it.
    void createShaderList();
    // The text changed: the shaders are compiled again at their next request.
    void dropShaderList();

    struct ShaderList;

  private:
    std::shared_ptr<ShaderList> shaderList();
    std::mutex shaderMutex_; // the list pointer: a reload on the UI thread drops it
    std::shared_ptr<ShaderList> shaders_;
  };

  ~ScriptEffect() override;

  void createCommonResource() override;
  void shareResource(EffectBase& prototype) override;

  // A new, empty common resource in place of the one held (the display name keeps its text).
  void detachCommonResource();
  const std::shared_ptr<CommonResource>& getScriptResource() const { return resource_; }

  // Stores name, text and folder, sets the legacy flag for the engine key "lua" and reads the
  // header. `label` is the menu group a --label line may change (none: it changes nothing).
  void loadScript(const Script& script, const std::wstring& folder, std::wstring* label, const std::string* engineKey);
  void makeScriptParams(std::wstring* label, const std::string* engineKey);
  // New text for a registered script (reload); items, name and engine stay.
  void setScriptText(const Script& script);

  // The script run's view of the effect.
  EffectBase& scriptEffect() override { return *this; }
  const Plugin::ScriptInformation* scriptInformation() const override { return resource_.get(); }
  // The item under a variable key, or none.
  EffectItem* findScriptItem(const std::string& key) const override;
  void forEachScriptItem(const std::function<void(const std::string& key, EffectItem& item)>& f) const override;
  const std::unordered_map<std::string, EffectItem*>& getItemMap() const { return itemMap_; }
  // "track0".."track2" when it is a number item; none otherwise.
  EffectItemNumber* getTrackItem(int index) const;
  // The numbers of a table value item (the key, or "@local " + key); empty for anything else.
  std::vector<float> readValueList(const std::string& name) const;
  // Writes the numbers with two decimals into a table value item; anything else is left alone.
  void writeValueList(const std::string& name, const std::vector<float>& values);
  // The values of track items 0 .. trackCount - 1 at the object's section points 0 .. anchorCount
  // - 1 (0 its start, then its boundaries, then its end), point-major: what the script's "track"
  // anchors show.
  std::vector<float> getTrackAnchorValues(const Render::ObjectContext& context, int trackCount, int anchorCount) const;

  // A drag of one of the anchors the script placed moves the parameter it names.
  bool anchorEvent(Anchor::AnchorDrag& drag) override;
  void moveAnchor(Anchor::AnchorDrag& drag);

  // One run of the script text on the effect's engine with the object image (and, for a scene
  // change, its progress); the image the script leaves. Throws on a script error.
  VideoImage runScript(const std::string& text, VideoImage image, Render::ObjectContext& context,
                       float sceneChangeProgress = 0);
  // A failed run in the log: a script's error as it comes, a missing engine once per effect.
  void reportFailure(const char* place, const std::exception& e);
  struct NoEngine;
  // The engine chosen by a key (none: the default engine); throws "not found script plugin.".
  static std::shared_ptr<Plugin::ScriptPlugin> findEngine(const std::string* key);

protected:
  ScriptEffect(const std::wstring& name, EffectType type, MediaType media, uint8_t attribute);
  ScriptEffect(const std::wstring& name, EffectType type, MediaType media)
      : ScriptEffect(name, type, media, static_cast<uint8_t>(media))
  {}
  // Makes the instance of a subclass share this prototype's script (used by create()).
  template <class T>
  std::shared_ptr<EffectBase> createShared()
  {
    auto effect = std::make_shared<T>(resource_->name);
    effect->shareResource(*this);
    return effect;
  }
  // The item joins the item list and the map (an existing key keeps its first entry); its
  // template joins the common resource.
  EffectItem& addScriptItem(const std::string& key, std::unique_ptr<EffectItem> item);
  std::shared_ptr<CommonResource> resource_;

  void adoptResource(const std::shared_ptr<CommonResource>& resource);

private:
  void parseHeader(std::wstring* label, std::shared_ptr<Plugin::ScriptPlugin>& engine, bool& engineChosen);

  std::vector<std::unique_ptr<EffectItem>> ownedItems_;
  std::unordered_map<std::string, EffectItem*> itemMap_;
};

// A value of a header line: "..." gives a string item (kind 5), {...} a table value (101), else a
// raw value (100).
std::unique_ptr<EffectItem> createValueItem(const std::wstring& label, const std::string& value);

} // namespace Effect
