/*
 * Supplies the defaults that item classes inherit: registration, copying of the shared fields, the
 * translated name and text reading that ends in fromString. Controls and popups go through two
 * function pointers installed from outside, so items work without any window code.
 */
#include "Effect/Item/EffectItem.h"

#include "System/Exception.h"
#include "Translate/TranslateService.h"

namespace Effect {

// The list keeps a bare pointer and the destructor doesn't remove it, so the list must not be used
// after its items are gone.
EffectItem::EffectItem(ItemList* list, EffectItemKind kind, std::wstring name) : kind(kind), name(std::move(name))
{
  if (list)
    list->push_back(this);
}

// Leaves out the value and the list membership; clone() has to copy the value separately.
void EffectItem::copyBase(const EffectItem& other)
{
  kind = other.kind;
  name = other.name;
  notify = other.notify;
  notSaved = other.notSaved;
  hidden = other.hidden;
  folded = other.folded;
}

std::wstring EffectItem::getShownName() const
{
  return Translate::TranslateService::isActive()
             ? Translate::TranslateService::translate(Translate::TableType::Effect, name)
             : name;
}

void EffectItem::fromNumberText(const std::string& text) { fromString(text); }

void EffectItem::fromLegacyParameter(const std::string& value, const std::wstring&, const wchar_t*, bool)
{
  // The key, effect name and number flag are ignored here; a class whose legacy form differs must
  // override this.
  fromString(value);
}

namespace {
EffectItem::ControlFactory g_controlFactory = nullptr;
EffectItem::PopupHook g_popupHook = nullptr;
} // namespace

void EffectItem::setControlFactory(ControlFactory factory) { g_controlFactory = factory; }

void EffectItem::setPopupHook(PopupHook hook) { g_popupHook = hook; }

// False as well when the installed hook itself returns false.
bool EffectItem::setPopupCallback(Component::EffectSetting& block) { return g_popupHook && g_popupHook(*this, block); }

ItemControl EffectItem::createControl(Window::WindowClient* owner, Component::EffectSetting& block)
{
  return g_controlFactory ? g_controlFactory(*this, owner, block) : ItemControl{};
}

const std::wstring* EffectItem::getFilePath() const { return nullptr; }

// A class that holds a path must override this together with getFilePath, whose null result means
// there is none.
void EffectItem::setFilePath(const std::wstring&)
{
  throw System::makeException("Effect::EffectItem::setFilePath", "not implement.");
}

} // namespace Effect
