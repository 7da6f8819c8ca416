/*
 * Routes a dropped file and the path popup to one file item and constructs the script effects.
 * findFileItem is the single lookup behind the drop test, the popup callback and itemEvent, so all
 * three agree on the item. The constructors differ in type, media and category. ScriptEdit stands
 * apart: its engine sits in a common resource, which create passes from the prototype to the new
 * instance.
 */
#include "Effect/Script/ScriptEffects.h"

#include "Dialog/ToolTip.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Item/EffectItem.h"

namespace Effect {

EffectItem* ScriptEffectDropFile::findFileItem() const
{
  for (EffectItem* item : items)
    if (item->kind == EffectItemKind::File)
      return item;
  return nullptr;
}

bool ScriptEffectDropFile::acceptsDroppedFile(const std::wstring&) { return findFileItem() != nullptr; }

void ScriptEffectDropFile::customizeItemControls(Component::EffectSetting& block)
{
  if (EffectItem* file = findFileItem())
    file->setPopupCallback(block);
}

bool ScriptEffectDropFile::itemEvent(EffectEvent& event)
{
  EffectItem* file = findFileItem();
  if (!file)
    return false;
  switch (event.code) {
  case 2:
    if (event.path())
      file->setFilePath(event.path());
    // Counts as handled even when the event carries no path; the item then keeps the path it had.
    return true;
  case 100:
    if (const std::wstring* path = file->getFilePath())
      Dialog::showToolTipAtCursor(*path, -1);
    return true;
  default:
    return false;
  }
}

ScriptInput::ScriptInput(const std::wstring& name) : ScriptEffectDropFile(name, EffectType::Input, MediaType::Video)
{
  category = L"カスタムオブジェクト";
}

ScriptFilter::ScriptFilter(const std::wstring& name) : ScriptEffectDropFile(name, EffectType::Filter, MediaType::Video)
{
  category = L"アニメーション効果";
}

CameraScript::CameraScript(const std::wstring& name)
    : ScriptEffectDropFile(name, EffectType::Filter, MediaType::CameraLight)
{
  category = L"カメラ効果";
}

SceneChangeScript::SceneChangeScript(const std::wstring& name)
    : ScriptEffectDropFile(name, EffectType::Control, MediaType::Video, 5)
{
  category = L"シーンチェンジ";
}

ScriptEdit::ScriptEdit() : ScriptEffect(L"スクリプト制御", EffectType::Filter, MediaType::Video)
{
  category = L"アニメーション効果";
}

std::shared_ptr<EffectBase> ScriptEdit::create()
{
  auto effect = std::make_shared<ScriptEdit>();
  // The new effect adopts this one's resource_, and with it the engine, so no further findEngine
  // lookup is needed here.
  effect->shareResource(*this);
  return effect;
}

void ScriptEdit::createCommonResource()
{
  detachCommonResource();
  try {
    // If findEngine throws, the assignment never happens; runScript tests engine before using it
    // and throws NoEngine when it is null.
    resource_->engine = findEngine(nullptr);
  } catch (const std::exception&) {
    // No engine: the filter reports it at its first run.
  }
}

void ScriptEdit::shareResource(EffectBase& prototype)
{
  // The one item is a member; only the resource is shared.
  if (auto* other = dynamic_cast<ScriptEdit*>(&prototype))
    adoptResource(other->resource_);
}

} // namespace Effect
