/*
 * Holds what readers have in common: their settings section, their extension list and the reason
 * of the last failed open. loadSetting ties priority and ext to the section, and getExtensionList
 * then prefers ext over the filter. The failure text belongs to the thread and not to a reader.
 */
#include "Plugin/InputPlugin.h"

#include "Setting/SectionBinding.h"
#include "System/Exception.h"
#include "System/ExceptionReason.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Plugin {

// sectionName is built from the member name, as the parameter has been moved from; name must stay
// declared before it.
InputPlugin::InputPlugin(std::wstring name_, std::wstring filter_, std::wstring information_, std::int32_t flags_)
    : name(std::move(name_)), filter(std::move(filter_)), information(std::move(information_)), flags(flags_),
      sectionName("Input." + System::wideToUtf8(name))
{}

InputPlugin::~InputPlugin()
{
  // The binding and the two values were built on section_, so they go first and the section last,
  // with the members.
  binding_.reset();
  pExt_.reset();
  pPriority_.reset();
}

namespace {
// One text per thread, so opens running side by side do not mix their reasons; a later note
// replaces an earlier one.
thread_local std::wstring openFailureText;
}

void InputPlugin::noteOpenFailure(const std::string& reason) { openFailureText = System::utf8ToWide(reason); }
void InputPlugin::noteOpenFailure(const std::exception& e) { openFailureText = System::exceptionReason(e); }
void InputPlugin::refuseOpen(const char* place, const char* reason)
{
  System::Log::info(place, "%s", reason);
  noteOpenFailure(reason);
}
const std::wstring& InputPlugin::openFailure() { return openFailureText; }
void InputPlugin::clearOpenFailure() { openFailureText.clear(); }

void InputPlugin::showSetting(void*)
{
  throw System::makeException("Plugin::InputPlugin::showSetting", "not implement.");
}

void InputPlugin::loadSetting(std::int32_t defaultPriority)
{
  binding_.reset();
  pExt_.reset();
  pPriority_.reset();
  section_ = std::make_unique<System::Config::Section>(sectionName);
  pPriority_ = std::make_unique<System::Config::Int>(*section_, "priority", &priority, defaultPriority);
  pExt_ = std::make_unique<System::Config::String>(*section_, "ext", &ext, L"");
  binding_ = std::make_unique<Setting::SectionBinding>(*section_);
}

std::vector<std::wstring> InputPlugin::getExtensionList() const
{
  if (ext.empty()) {
    return System::FileName::getFilterExtensions(filter);
  }
  std::vector<std::wstring> list;
  std::size_t begin = 0;
  // Empty pieces are kept and blanks are not trimmed: "avi,,mp4" gives "avi", "" and "mp4".
  for (;;) {
    const std::size_t comma = ext.find(L',', begin);
    list.push_back(ext.substr(begin, comma == std::wstring::npos ? std::wstring::npos : comma - begin));
    if (comma == std::wstring::npos) {
      return list;
    }
    begin = comma + 1;
  }
}

void InputPlugin::setExtensionText(const std::wstring& text)
{
  std::wstring own;
  for (const std::wstring& e : System::FileName::getFilterExtensions(filter)) {
    if (!own.empty()) {
      own += L',';
    }
    own += e;
  }
  // With ext empty, getExtensionList keeps following the filter, even if its list changes later.
  ext = text == own ? std::wstring() : text;
}

std::wstring makeInputFilter(std::initializer_list<const wchar_t*> pairs)
{
  std::wstring filter;
  for (const wchar_t* text : pairs) {
    filter += text;
    filter += L'\0';
  }
  // One more NUL closes the list: {"A", "*.a"} becomes A, NUL, *.a, NUL, NUL.
  filter += L'\0';
  return filter;
}

} // namespace Plugin
