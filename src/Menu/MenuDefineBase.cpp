/*
 * Ties a definition's label, order and hide to its settings section, and numbers definitions from
 * an atomic counter to break ties in sorting.
 */
#include "Menu/MenuDefineBase.h"

#include <atomic>

#include "System/Text.h"

namespace Menu {
namespace {
std::atomic<uint64_t> g_registration{0};
}

// Members are initialised in declaration order: label, order and hide come before the section and
// the properties that take their addresses. The flag is inverted for storage, so shown = true
// gives a default hide of 0.
MenuDefineBase::MenuDefineBase(const char* prefix, const std::wstring& name, int order, const std::wstring& label,
                               bool shown)
    : registration(g_registration++), section_(std::string(prefix) + "." + System::wideToUtf8(name)),
      pLabel_(section_, "label", &this->label, label), pOrder_(section_, "order", &this->order, order),
      pHide_(section_, "hide", &this->hide, shown ? 0 : 1), binding_(section_)
{}

MenuDefineBase::~MenuDefineBase() = default;

} // namespace Menu
