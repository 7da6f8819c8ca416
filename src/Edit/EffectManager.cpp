/*
 * Builds and edits the ordered chain of effects that makes up one object. The head decides what
 * the object is: an input takes its output at index 1 with filters behind it, while a filter or
 * control effect at the head makes an object without an output. To place an effect, the prototype
 * of its definition is checked against the head, and newInstance then supplies the element that is
 * added or swapped in. Moving, removing and copying work on the same vector, so a returned index
 * holds only until the next change.
 */
#include "Edit/EffectManager.h"

#include <algorithm>
#include <cwchar>

#include "Edit/Object.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectDefine.h"
#include "Effect/EffectService.h"
#include "Effect/Item/EffectItemNumber.h"
#include "System/Exception.h"

namespace Edit {

namespace {

int typeOf(const Effect::EffectBase& e) { return static_cast<int>(e.type); }
// As a plain number, media can be compared with the `attribute` of the head in the rules below.
int mediaOf(const Effect::EffectBase& e) { return static_cast<int>(e.media); }
// The display name stands for the kind, because an instance in the chain and the prototype of a
// definition are different objects.
bool sameKind(const Effect::EffectBase& a, const Effect::EffectBase& b)
{
  return std::wcscmp(a.displayName, b.displayName) == 0;
}
bool isFilter(const std::shared_ptr<Effect::EffectBase>& e) { return e && e->type == Effect::EffectType::Filter; }

// Control effects that govern a layer range.
bool governsLayers(const wchar_t* name)
{
  for (const wchar_t* n : {L"グループ制御", L"カメラ制御", L"グループ制御(音声)", L"時間制御(オブジェクト)"})
    if (std::wcscmp(name, n) == 0)
      return true;
  return false;
}

} // namespace

// The order of the arguments matters: fits(0, 1) holds but fits(1, 0) does not. Attribute 3 takes
// all media except 4, and media 3 also fits attributes 1 and 2, while fits(2, 1) fails.
bool EffectManager::fits(int m, int a)
{
  return m == a || m == 0 || ((a == 1 || a == 2) && m == 3) || (a == 3 && m != 4);
}

// The same table as fits with the roles exchanged: keeps(m, r) equals fits(r, m). The 0 that
// matches everything is therefore the reference here, not the media of the effect.
bool EffectManager::keeps(int m, int r)
{
  return m == r || r == 0 || ((m == 1 || m == 2) && r == 3) || (m == 3 && r != 4);
}

int EffectManager::getAttribute() const { return chain.empty() ? 0 : chain[0]->attribute; }

int EffectManager::findPosition(const Effect::EffectBase* effect) const
{
  for (size_t i = 0; i < chain.size(); ++i)
    if (chain[i].get() == effect)
      return static_cast<int>(i);
  return -1;
}

std::shared_ptr<Effect::EffectBase> EffectManager::newInstance(Effect::EffectDefine& define) const
{
  return define.createEffect();
}

int EffectManager::setEffectByDefine(Effect::EffectDefine& define)
{
  // The prototype tells the type, so no instance is created before a setter has accepted the
  // definition.
  switch (typeOf(*define.getPrototype())) {
  case 1:
    return setInputEffect(define);
  case 2:
    return setOutputEffect(define);
  case 3:
    return setFilterEffect(define);
  case 4:
    return setControlEffect(define);
  default:
    throw System::makeException("Edit::EffectManager::setEffectByDefine", "invalid effect type.");
  }
}

int EffectManager::setInputEffect(Effect::EffectDefine& define)
{
  constexpr const char* place = "Edit::EffectManager::setInputEffect";
  if (chain.empty()) {
    // The input must be in the chain before its output is placed: on an empty chain
    // setOutputEffect would look for a default input itself.
    chain.push_back(newInstance(define));
    setOutputEffect(registry().getOutputEffect(define));
    return 0;
  }
  if (chain[0]->type != Effect::EffectType::Input)
    throw System::makeException(place, "different effect type.");
  // Choosing the same input again keeps the present instance and with it the values of its items.
  if (sameKind(*chain[0], *define.getPrototype()))
    return 0;
  const int attribute = chain[0]->attribute;
  for (size_t i = 1; i < chain.size(); ++i)
    if (!fits(mediaOf(*chain[i]), attribute))
      throw System::makeException(place, "different filter effect type.");
  chain[0] = newInstance(define);
  return 0;
}

int EffectManager::setOutputEffect(Effect::EffectDefine& define)
{
  constexpr const char* place = "Edit::EffectManager::setOutputEffect";
  const Effect::EffectBase& prototype = *define.getPrototype();
  if (chain.empty()) {
    // An output can start a chain only if its media is 1 and its prototype names a default input,
    // which then becomes the head.
    Effect::EffectDefine* input = mediaOf(prototype) == 1 ? define.getPrototype()->getDefaultInput() : nullptr;
    if (!input)
      throw System::makeException(place, "not exist input effect.");
    chain.push_back(newInstance(*input));
  }
  if (chain[0]->type == Effect::EffectType::Input && fits(mediaOf(prototype), getAttribute())) {
    if (chain.size() == 1) {
      chain.push_back(newInstance(define));
      return 1;
    }
    // An output of the same kind stays as it is, with its values; another kind replaces it in
    // place, so the filters behind it keep their positions.
    if (!sameKind(*chain[1], prototype))
      chain[1] = newInstance(define);
    return 1;
  }
  throw System::makeException(place, "different effect type.");
}

int EffectManager::setFilterEffect(Effect::EffectDefine& define)
{
  // An empty chain skips the test, since its attribute counts as 0 and fits(1, 0) would refuse the
  // filter. The filter then becomes the head and the object a filter object.
  if (!chain.empty() && !fits(mediaOf(*define.getPrototype()), getAttribute()))
    throw System::makeException("Edit::EffectManager::setFilterEffect", "different effect type.");
  chain.push_back(newInstance(define));
  return static_cast<int>(chain.size()) - 1;
}

int EffectManager::setControlEffect(Effect::EffectDefine& define)
{
  if (!chain.empty()) {
    if (chain[0]->type != Effect::EffectType::Control || chain[0]->attribute != 5)
      throw System::makeException("Edit::EffectManager::setControlEffect", "can not change control effect.");
    // Nothing of the old chain survives the change, including effects behind the head, so the
    // returned position is 0.
    chain.clear();
  }
  controlFlag = governsLayers(define.getPrototype()->displayName);
  chain.push_back(newInstance(define));
  return static_cast<int>(chain.size()) - 1;
}

void EffectManager::normalizeEffectChain()
{
  if (chain.empty())
    return;
  const int a = chain[0]->attribute;
  // Without an output at index 1 the head serves as both references, and the second test below
  // repeats the first.
  const int o = chain.size() >= 2 && chain[1]->type == Effect::EffectType::Output ? mediaOf(*chain[1]) : a;
  // Going backwards keeps the indexes still to be visited valid after an erase, and stopping at 1
  // spares the head. An effect must pass against both ends: with head attribute 3 and an output of
  // media 1, a filter of media 2 passes keeps(2, 3) but fails keeps(2, 1) and is dropped.
  for (size_t i = chain.size() - 1; i >= 1; --i)
    if (!keeps(mediaOf(*chain[i]), a) || !keeps(mediaOf(*chain[i]), o))
      chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
  if (chain[0]->type == Effect::EffectType::Input &&
      (chain.size() < 2 || chain[1]->type != Effect::EffectType::Output)) {
    // The chain holds instances only, so the definition of the input is looked up again by its
    // display name.
    auto& inputDefine = registry().findEffect(chain[0]->displayName);
    auto& output = registry().getOutputEffect(inputDefine);
    // The output goes to element 1, before any filters that survived.
    auto instance = newInstance(output);
    chain.insert(chain.begin() + 1, instance);
  }
}

Effect::EffectService& EffectManager::registry() const
{
  if (effectService)
    return *effectService;
  if (auto* service = Effect::EffectService::Get())
    return *service;
  throw System::makeException("Edit::EffectManager::registry", "not found effect.", "no effect registry");
}

void EffectManager::moveFilterEffectUp(const Effect::EffectBase* effect)
{
  const int k = findPosition(effect);
  // The neighbour must be a filter too, which keeps filters from passing an input, output or
  // control effect. An effect that is not found gives -1 and changes nothing.
  if (k > 0 && isFilter(chain[static_cast<size_t>(k)]) && isFilter(chain[static_cast<size_t>(k - 1)]))
    std::swap(chain[static_cast<size_t>(k)], chain[static_cast<size_t>(k - 1)]);
}

void EffectManager::moveFilterEffectDown(const Effect::EffectBase* effect)
{
  const int k = findPosition(effect);
  if (k >= 0 && k + 1 < static_cast<int>(chain.size()) && isFilter(chain[static_cast<size_t>(k)]) &&
      isFilter(chain[static_cast<size_t>(k + 1)]))
    std::swap(chain[static_cast<size_t>(k)], chain[static_cast<size_t>(k + 1)]);
}

void EffectManager::moveLastFilterEffectBefore(const Effect::EffectBase* effect, const Effect::EffectBase* target)
{
  if (chain.empty() || chain.back().get() != effect || !isFilter(chain.back()))
    return;
  // Swapping step by step keeps the order of the effects passed: in [input, output, A, B, C],
  // moving C before A gives [input, output, C, A, B]. If the target is not among the filters
  // passed, the effect ends at the front of that run of filters.
  for (size_t k = chain.size() - 1; k > 0 && isFilter(chain[k - 1]); --k) {
    // Read before the swap, because afterwards this slot holds the moved effect.
    const bool passed = chain[k - 1].get() == target;
    std::swap(chain[k], chain[k - 1]);
    if (passed)
      break;
  }
}

// The remaining effects keep their order. The predicate is also asked about the head and the
// output, and nothing is put in their place.
void EffectManager::removeEffectIf(const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate)
{
  chain.erase(std::remove_if(chain.begin(), chain.end(), predicate), chain.end());
}

int EffectManager::findEffectIndex(
    const std::function<bool(const std::shared_ptr<Effect::EffectBase>&)>& predicate) const
{
  for (size_t i = 0; i < chain.size(); ++i)
    if (predicate(chain[i]))
      return static_cast<int>(i);
  return -1;
}

void EffectManager::setItemSectionCount(Effect::EffectBase& effect, int sectionCount)
{
  // Sections are bounded by points on both sides, so 3 sections need 4 points. The kind is tested
  // first because the static cast checks nothing.
  for (Effect::EffectItem* item : effect.items)
    if (item->kind == Effect::EffectItemKind::Number)
      static_cast<Effect::EffectItemNumber*>(item)->setPointCount(sectionCount + 1);
}

void EffectManager::forEachNumberItem(const std::function<void(Effect::EffectItemNumber&)>& function) const
{
  for (const auto& effect : chain)
    for (Effect::EffectItem* item : effect->items)
      if (item->kind == Effect::EffectItemKind::Number)
        function(*static_cast<Effect::EffectItemNumber*>(item));
}

int EffectManager::getObjectType() const
{
  constexpr const char* place = "Edit::EffectManager::getObjectType";
  if (chain.empty())
    throw System::makeException(place, "not exist effect.");
  const Effect::EffectBase& first = *chain[0];
  switch (first.type) {
  case Effect::EffectType::Input: {
    // An input whose chain ends at the head counts as output media 0 and so gives type 3, like any
    // media other than 1 and 2.
    const int output = chain.size() >= 2 ? mediaOf(*chain[1]) : 0;
    return output == 2 ? 2 : output == 1 ? 1 : 3;
  }
  case Effect::EffectType::Filter:
    return mediaOf(first) == 2 ? 5 : mediaOf(first) == 1 ? 4 : 6;
  case Effect::EffectType::Control:
    return 7;
  default:
    throw System::makeException(place, "illegal top effect.");
  }
}

int EffectManager::getLayerRangeValue() const
{
  if (chain.empty())
    return 0;
  // An exception from the effect is taken to mean that it has no layer range.
  try {
    return chain[0]->getLayerRange();
  } catch (const std::exception&) {
    return 0;
  }
}

bool EffectManager::isVisibleFor(int media) const
{
  if (chain.empty())
    return false;
  const Effect::EffectBase& first = *chain[0];
  if (first.type == Effect::EffectType::Filter) {
    // A filter object stays visible while at least one of its effects is enabled; for other
    // objects the head's flag alone decides.
    if (std::all_of(chain.begin(), chain.end(), [](const auto& e) { return e->disabled != 0; }))
      return false;
  } else if (first.disabled) {
    return false;
  }
  const int b = mediaOf(first);
  const int c = media;
  // This is fits(media, b) written out, with the requested media tested against the media of the
  // head.
  return c == b || c == 0 || ((b == 1 || b == 2) && c == 3) || (b == 3 && c != 4);
}

void EffectManager::copyEffectChain(EffectManager& target) const
{
  // The copy is completed aside and moved in at the end, so an exception on the way leaves the
  // target's chain and flag untouched.
  std::vector<std::shared_ptr<Effect::EffectBase>> copy;
  copy.reserve(chain.size());
  // Without a registry (tests of the chain rules) the effect's own class makes the copy.
  Effect::EffectService* service = effectService ? effectService : Effect::EffectService::Get();
  for (const auto& effect : chain) {
    std::shared_ptr<Effect::EffectBase> instance;
    if (service) {
      instance = service->findEffect(effect->displayName).createEffect();
    } else {
      instance = effect->create();
      instance->shareResource(*effect);
    }
    instance->setItemData(*effect);
    instance->disabled = effect->disabled;
    instance->folded = effect->folded;
    instance->locked = effect->locked;
    copy.push_back(std::move(instance));
  }
  target.chain = std::move(copy);
  target.controlFlag = controlFlag;
}

} // namespace Edit
