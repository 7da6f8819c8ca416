#pragma once
// The registry of everything that can stand in an effect chain or a menu: effect definitions
// (each holding a prototype) and movement definitions, found by their exact display names.
// Built once at start-up; the maps do not change after construction, so any thread may read them.
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "Effect/EffectDefine.h"
#include "Effect/Movement/MovementDefine.h"
#include "Effect/Movement/MovementParamsManager.h"
#include "Effect/Preset/AliasDefine.h"
#include "Effect/Preset/PaletteManager.h"
#include "System/ServiceHolder.h"

namespace Effect {

class EffectService {
public:
  // Registers the nine movements and the built-in effects.
  EffectService();
  ~EffectService();
  EffectService(const EffectService&) = delete;
  EffectService& operator=(const EffectService&) = delete;

  static EffectService& acquire();
  static void release();
  // The registry while one exists (also while it is being built), else null.
  static EffectService* Get();
  // Lookups through the current registry; none when there is no registry or no such entry.
  static EffectDefine* findEffectDefine(const std::wstring& name);
  static MovementDefine* findMovementDefine(const std::wstring& name);

  // Throws "not found effect." with the name as note.
  EffectDefine& findEffect(const std::wstring& name);
  // A new instance, or empty when the name is not registered.
  std::shared_ptr<EffectBase> createEffect(const std::wstring& name);
  // The name itself when registered, else its replacement under effect.conf [OldScript].
  EffectDefine& findEffectLegacy(const std::wstring& name);
  std::wstring renameLegacyEffect(const std::wstring& name) const;
  // Throws "not found movement.".
  MovementDefine& findMovement(const std::wstring& name);

  // Kind filter 0 (none), 200 (what can start a media object), 201 (what can be added as a
  // filter) or a kind; media and attribute filters 0 (none) or a byte. Sorted by "order".
  std::vector<EffectMenuDefine*> getEffectMenuList(uint8_t kind, uint8_t media, uint8_t attribute);
  // Media rule of the menus: a definition value passes a requested one when that is 0 or equal,
  // when the value is 1 or 2 and 3 is asked, or when the value is 3 and 4 is not asked.
  static bool mediaPasses(uint8_t value, uint8_t filter);
  std::vector<std::wstring> getLabelList();
  std::vector<MovementDefine*> getMovementList(const std::function<void(std::vector<MovementDefine*>&)>& adjust = {});
  // True when the file's extension alone says it can become a media object: text, an SVG figure,
  // an OBJ model or an extension of the input service's video or audio table. Opens nothing, so a
  // drag may ask on every move.
  bool isInputFile(const std::wstring& path) const;
  // The input effect a media file becomes ("テキスト" for text, else by what the input service
  // opens: a movie, an image or a sound); empty when there is none, and then
  // Plugin::InputService::lastFailure() says why the file did not open.
  std::wstring getInputEffectName(const std::wstring& path);
  // The output a new object of the input gets: its defaults file's output, else by media.
  EffectDefine& getOutputEffect(EffectDefine& input);

  // One effect per plug-in of the filter plug-in service, in its order (nothing without the
  // service). A define without a settings section gets the plug-in's menu label.
  void registerFilterPlugin();

  // The alias files of %Alias% with the extension (kind text) as alias definitions, each taking
  // the next order number. A file that fails is reported and skipped.
  void registerAlias(const std::wstring& kind, uint8_t code);
  // Drops every alias definition (their menu settings are written back), then lists the object
  // aliases and the effect aliases of %Alias% again.
  void reloadAliases();
  // The label of the first alias of that name; nothing when there is none.
  void setAliasLabel(const std::wstring& name, const std::wstring& label);
  const std::vector<std::unique_ptr<AliasDefine>>& getAliases() const { return aliases_; }

  template <class T>
  std::shared_ptr<T> registerEffect();

  // Scripts: the installation's five files, then %Script% and each of its sub-folders (one
  // level). After start-up only the texts of registered scripts are replaced.
  void loadScripts();
  void loadScriptFolder(const std::wstring* sub);
  // Extension "obj2", "anm2", "cam2" or "scn2" (or its legacy form) gives the class made.
  void registerScriptEffect(const std::wstring& path, const std::wstring* sub, bool split, bool ansi,
                            const std::string* engine);
  void registerScriptMovement(const std::wstring& path, const std::wstring* sub, bool split, bool ansi,
                              const std::string* engine);
  bool isTrustedScriptFile(const std::wstring& path, const std::wstring* sub);
  // Rows (information text or name, kind caption) of the scripts of %Script%: filters
  // ("フィルタ効果"), objects ("オブジェクト"), camera effects ("カメラ効果"), then track-bar
  // movements ("トラックバー"), each pass in registration order.
  std::vector<std::pair<std::wstring, std::wstring>> getScriptInfoList() const;
  // Drops a definition before anything reads the registry (tests stand a recording class in for
  // a built-in one); false when the name is not registered.
  bool unregisterEffect(const std::wstring& name) { return effects_.erase(name) != 0; }
  template <class T>
  std::shared_ptr<T> registerMovement();

  const std::unordered_map<std::wstring, std::unique_ptr<EffectDefine>>& getEffects() const { return effects_; }
  const std::unordered_map<std::wstring, std::unique_ptr<MovementDefine>>& getMovements() const { return movements_; }
  int getRegistrationCounter() const { return counter_; }
  // Leaves `count` order numbers unused (built-in classes this build does not have yet, so that
  // every other entry keeps its number).
  void skipOrderNumbers(int count) { counter_ += count; }
  bool isReady() const { return ready_; }
  // The palettes and preset colours, loaded last at construction.
  PaletteManager& getPaletteManager() { return palettes_; }
  // The movement parameters (curve presets), loaded at construction.
  MovementParamsManager& getMovementParamsManager() { return movementParams_; }

private:
  bool insertEffect(const std::shared_ptr<EffectBase>& prototype, int order);
  // A made prototype under the next order number; false (after the error box) when refused.
  bool registerPrototype(const std::shared_ptr<EffectBase>& prototype);
  bool registerMovementInstance(const std::shared_ptr<MovementBase>& movement);
  bool insertMovement(const std::shared_ptr<MovementBase>& movement, int order);
  void reportFailure(const char* what, const char* typeName, const char* message);

  bool ready_ = false;
  int counter_ = 0;
  std::unordered_map<std::wstring, std::unique_ptr<EffectDefine>> effects_;
  std::unordered_map<std::wstring, std::unique_ptr<MovementDefine>> movements_;
  std::vector<std::unique_ptr<AliasDefine>> aliases_;
  PaletteManager palettes_;
  MovementParamsManager movementParams_;
  static System::ServiceHolder<EffectService> holder_;
};

template <class T>
std::shared_ptr<T> EffectService::registerEffect()
{
  try {
    auto prototype = std::make_shared<T>();
    const int order = counter_++;
    if (!insertEffect(prototype, order))
      return {};
    prototype->onRegistered();
    return prototype;
  } catch (const std::exception& e) {
    reportFailure("effect", typeid(T).name(), e.what());
    return {};
  }
}

template <class T>
std::shared_ptr<T> EffectService::registerMovement()
{
  try {
    auto movement = std::make_shared<T>();
    const int order = counter_++;
    if (!insertMovement(movement, order))
      return {};
    return movement;
  } catch (const std::exception& e) {
    reportFailure("movement", typeid(T).name(), e.what());
    return {};
  }
}

} // namespace Effect
