/*
 * Holds the registries of effects, movements and aliases, and answers lookups and menu lists from
 * them. The constructor registers the movements first, publishes them through Movements::install,
 * and then adds built-in effects, scripts, the filter plug-in and aliases. Effects and movements
 * are keyed by name, and a duplicate is refused with a message. The static find functions return
 * null for an unknown name, while findEffect and findMovement throw. Teardown runs the other way
 * round, because effects hold pointers to movements.
 */
#include "Effect/EffectService.h"

#include <algorithm>
#include <atomic>
#include <cxxabi.h>

#include "Dialog/MessageBox.h"
#include "Effect/BuiltinEffectTable.h"
#include "Effect/EffectBase.h"
#include "Effect/Movement/BuiltinMovements.h"
#include "Effect/Movement/Movements.h"
#include "Setting/SettingService.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

System::ServiceHolder<EffectService> EffectService::holder_;

namespace {

// Set by the constructor itself, so Get() already answers while effects are being registered; null
// again after a failed construction or after destruction.
std::atomic<EffectService*> g_current{nullptr};

// "class Effect::MovieLoad" for a type name of the ABI.
std::string className(const char* mangled)
{
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = std::string("class ") + (status == 0 && demangled ? demangled : mangled);
  // __cxa_demangle allocates its result with malloc, so it must be released with free, which also
  // accepts null.
  std::free(demangled);
  return name;
}

} // namespace

EffectService::EffectService()
{
  g_current = this;
  try {
    registerMovement<NoMove>();
    registerMovement<MovieRange>();
    registerMovement<LinearMove>();
    registerMovement<LinearSpeed>();
    registerMovement<InterpolationMove>();
    registerMovement<InterpolationSpeed>();
    registerMovement<RandomMove>();
    registerMovement<TeleportationMove>();
    registerMovement<SpeedMove>();

    const MovementBase* noMove = findMovement(L"移動無し").movement.get();
    const MovementBase* linearSpeed = findMovement(L"直線移動(時間制御)").movement.get();
    const MovementBase* movieRange = findMovement(L"再生範囲").movement.get();
    // The callback captures this and the three pointers refer to entries of movements_, so both
    // have to be uninstalled before the service goes away.
    Movements::install(noMove, movieRange, linearSpeed, [this](const std::wstring& name) -> const MovementBase& {
      return *findMovement(name).movement;
    });

    // Built-in effects at their table numbers: a gap in the table leaves its numbers free, while a
    // class that fails to register gives its number to the next one.
    int next = kFirstEffectOrder;
    for (const BuiltinEffectEntry& entry : builtinEffectTable()) {
      // With next at 10 and an entry numbered 12, two numbers are skipped and next becomes 13.
      skipOrderNumbers(entry.order - next);
      entry.add(*this);
      next = entry.order + 1;
    }
    loadScripts();
    registerFilterPlugin();
    reloadAliases();
    palettes_.reloadPalette();
    movementParams_.reloadMovementParams();
  } catch (...) {
    // The destructor does not run when a constructor throws, so the global pointers are withdrawn
    // here before the exception goes on.
    Movements::install(nullptr, nullptr, nullptr, {});
    g_current = nullptr;
    throw;
  }
  ready_ = true;
}

EffectService::~EffectService()
{
  aliases_.clear();
  // Number items of the prototypes point at the movements; they go first.
  effects_.clear();
  // The installed pointers refer to movements, so they are withdrawn before the movements are
  // destroyed.
  Movements::install(nullptr, nullptr, nullptr, {});
  movements_.clear();
  EffectService* self = this;
  // Clears the pointer only if it still names this service.
  g_current.compare_exchange_strong(self, nullptr);
}

EffectService& EffectService::acquire() { return holder_.acquire(); }

void EffectService::release() { holder_.release(); }

EffectService* EffectService::Get() { return g_current.load(); }

EffectDefine* EffectService::findEffectDefine(const std::wstring& name)
{
  EffectService* service = Get();
  if (!service)
    return nullptr;
  const auto it = service->effects_.find(name);
  return it == service->effects_.end() ? nullptr : it->second.get();
}

MovementDefine* EffectService::findMovementDefine(const std::wstring& name)
{
  EffectService* service = Get();
  if (!service)
    return nullptr;
  const auto it = service->movements_.find(name);
  return it == service->movements_.end() ? nullptr : it->second.get();
}

void EffectService::reportFailure(const char* what, const char* typeName, const char* message)
{
  Dialog::showError("Failed to register %s. [%s]\n\n%s", what, className(typeName).c_str(), message);
}

bool EffectService::insertEffect(const std::shared_ptr<EffectBase>& prototype, int order)
{
  const std::wstring key = prototype->displayName;
  if (effects_.count(key)) {
    Dialog::showError(L"Failed to register effect. [%ls]\n\n%ls", key.c_str(),
                      L"Duplicate effects with the same key exist.");
    return false;
  }
  // The definition is built before the map is touched, so an exception from its constructor, for
  // example while the common resource is created, leaves effects_ unchanged.
  effects_.emplace(key, std::make_unique<EffectDefine>(prototype, order));
  System::Log::infoWide("Effect::EffectService::registerEffect", L"register effect [%ls]", key.c_str());
  return true;
}

bool EffectService::insertMovement(const std::shared_ptr<MovementBase>& movement, int order)
{
  const std::wstring key = movement->name;
  if (movements_.count(key)) {
    Dialog::showError(L"Failed to register movement. [%ls]\n\n%ls", key.c_str(),
                      L"Duplicate movements with the same key exist.");
    return false;
  }
  movements_.emplace(key, std::make_unique<MovementDefine>(movement, order));
  System::Log::infoWide("Effect::EffectService::registerMovement", L"register movement [%ls]", key.c_str());
  return true;
}

EffectDefine& EffectService::findEffect(const std::wstring& name)
{
  const auto it = effects_.find(name);
  if (it == effects_.end())
    throw System::makeException("Effect::EffectService::findEffect", "not found effect.", name);
  return *it->second;
}

// Returns null for an unknown name, which lets loadDefaultEffect ignore a saved output that is no
// longer registered.
std::shared_ptr<EffectBase> EffectService::createEffect(const std::wstring& name)
{
  const auto it = effects_.find(name);
  if (it == effects_.end())
    return {};
  return it->second->createEffect();
}

// Looks the name up in the "OldScript" section and returns it unchanged when there is no entry.
std::wstring EffectService::renameLegacyEffect(const std::wstring& name) const
{
  const Setting::SettingService* settings = Setting::SettingService::Get();
  if (!settings)
    return name;
  const auto section = settings->effectConf.findSection("OldScript");
  const auto found = section.keys->find(System::wideToUtf8(name));
  if (found == section.keys->end())
    return name;
  return System::utf8ToWide(found->second.text);
}

// A registered name wins over the rename table. The table is applied once, and if the new name is
// unknown too, findEffect throws.
EffectDefine& EffectService::findEffectLegacy(const std::wstring& name)
{
  const auto it = effects_.find(name);
  if (it != effects_.end())
    return *it->second;
  return findEffect(renameLegacyEffect(name));
}

MovementDefine& EffectService::findMovement(const std::wstring& name)
{
  const auto it = movements_.find(name);
  if (it == movements_.end())
    throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
  return *it->second;
}

// Filter 0 passes everything and filter 3 accepts 1, 2 and 3. Value 3 passes every filter except
// 4, so 3 passes filter 1, while 1 fails filter 2.
bool EffectService::mediaPasses(uint8_t value, uint8_t filter)
{
  if (filter == 0 || value == filter)
    return true;
  if ((value == 1 || value == 2) && filter == 3)
    return true;
  return value == 3 && filter != 4;
}

// Kind 0 keeps everything, 200 and 201 are groups, and other values must match exactly. Group 200
// takes inputs, controls, object aliases and effects that name a default input; group 201 takes
// filters and effect aliases. A filter with a default input therefore appears in both groups.
// Media and attribute must pass as well.
std::vector<EffectMenuDefine*> EffectService::getEffectMenuList(uint8_t kind, uint8_t media, uint8_t attribute)
{
  std::vector<EffectMenuDefine*> list;
  for (const auto& [name, define] : effects_) {
    const uint8_t k = define->getKind();
    bool keep;
    if (kind == 0)
      keep = true;
    else if (kind == 200)
      keep = k == 1 || k == 4 || k == 100 || define->getPrototype()->getDefaultInput() != nullptr;
    else if (kind == 201)
      keep = k == 3 || k == 101;
    else
      keep = k == kind;
    if (keep && mediaPasses(define->getMedia(), media) && mediaPasses(define->getAttribute(), attribute))
      list.push_back(define.get());
  }
  for (const auto& alias : aliases_) {
    const uint8_t k = alias->getKind();
    const bool keep = kind == 0 || (kind == 200   ? k == AliasDefine::kObjectAlias
                                    : kind == 201 ? k == AliasDefine::kEffectAlias
                                                  : k == kind);
    if (keep && mediaPasses(alias->getMedia(), media) && mediaPasses(alias->getAttribute(), attribute))
      list.push_back(alias.get());
  }
  // Effects and aliases were collected separately; sorting merges them into one menu order.
  Menu::MenuDefineBase::sortByOrder(list);
  return list;
}

std::vector<std::wstring> EffectService::getLabelList()
{
  std::vector<const EffectMenuDefine*> defines;
  for (const auto& [name, define] : effects_)
    defines.push_back(define.get());
  for (const auto& alias : aliases_)
    defines.push_back(alias.get());
  // Sorting comes before the labels are gathered, so each label takes the place of its first entry
  // in menu order, and later repeats are dropped.
  Menu::MenuDefineBase::sortByOrder(defines);
  std::vector<std::wstring> labels;
  for (const EffectMenuDefine* define : defines)
    if (!define->label.empty() && std::find(labels.begin(), labels.end(), define->label) == labels.end())
      labels.push_back(define->label);
  return labels;
}

std::vector<MovementDefine*>
EffectService::getMovementList(const std::function<void(std::vector<MovementDefine*>&)>& adjust)
{
  std::vector<MovementDefine*> list;
  for (const auto& [name, define] : movements_)
    if (define->movement->listed)
      list.push_back(define.get());
  // The callback runs before the sort, so entries it adds are put in order too, even movements
  // that are not listed.
  if (adjust)
    adjust(list);
  Menu::MenuDefineBase::sortByOrder(list);
  return list;
}

// Loads the defaults first, since a saved output takes precedence over the built-in choice by
// media type. Media outside 1 to 3 throws unless such an output is saved.
EffectDefine& EffectService::getOutputEffect(EffectDefine& input)
{
  input.loadDefaultEffect();
  if (EffectDefine* output = input.getDefaultOutputDefine())
    return *output;
  switch (input.getMedia()) {
  case 3:
    return findEffect(L"映像再生");
  case 1:
    return findEffect(input.getName() == L"フレームバッファ" ? L"基本出力" : L"標準描画");
  case 2:
    return findEffect(L"音声再生");
  default:
    throw System::makeException("Effect::EffectService::getOutputEffect", "invalid input effect type.");
  }
}

} // namespace Effect
