/*
 * Behaviour common to the export writers: the text about a scene, the binding of a writer's
 * settings to its own section, and one set of dialogs shared by the writers. setOrder needs the
 * name to be set already, since the section name is built from it. The dialogs are copied out
 * under a mutex and called from the copy, so that mutex is not held while one is open.
 */
#include "Plugin/OutputPlugin.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <mutex>

#include "Plugin/OutputFile.h"
#include "System/Exception.h"
#include "System/Text.h"
#include "Translate/TranslateService.h"

namespace Plugin {

namespace {

std::mutex& dialogMutex()
{
  static std::mutex m;
  return m;
}

OutputPlugin::Dialogs& dialogs()
{
  static OutputPlugin::Dialogs d;
  return d;
}

} // namespace

OutputPlugin::~OutputPlugin() = default;

void OutputPlugin::showSetting() { throw System::makeException("Plugin::OutputPlugin::showSetting", "not implement."); }

std::wstring OutputPlugin::getSettingText() { return name; }

std::wstring OutputPlugin::getInformationText() { return makeInformationText(OutputScene::current()); }

void OutputPlugin::commandDialog(int id)
{
  // The settings button of the save dialog's panel; the panel's label is then set to the
  // settings text alone.
  if (id == 1002)
    showSetting();
}

void OutputPlugin::setOrder(std::int32_t index)
{
  // The binding was made last from section_, so it goes first; both are gone before the section
  // gets another name.
  binding_.reset();
  pOrder_.reset();
  sectionName = "Output." + System::wideToUtf8(name);
  section_.setName(sectionName.c_str());
  pOrder_ = std::make_unique<System::Config::Int>(section_, "order", &order, index);
  binding_ = std::make_unique<Setting::SectionBinding>(section_);
  loadSetting(sectionName);
}

std::wstring OutputPlugin::makeInformationText(const OutputScene& scene) const
{
  if (!(flags & (kVideo | kAudio)))
    return {};
  wchar_t buffer[128];
  std::swprintf(buffer, 128, L"%dx%d / ", scene.width, scene.height);
  std::wstring text = buffer;
  if (flags & kStill)
    return text;
  if (flags & kVideo)
    text += System::toNumberText(scene.scale > 0 ? double(scene.rate) / double(scene.scale) : 0.0) + L"fps / ";
  if (flags & kAudio)
    text += System::toNumberText(double(scene.audioRate) / 1000.0) + L"khz / ";
  const OutputRange range = OutputRange::of(scene);
  const double seconds = scene.rate > 0 ? double(range.count) * double(scene.scale) / double(scene.rate) : 0.0;
  // The sign is printed apart, so the digits come from the absolute value: 75.5 seconds is 7550
  // hundredths and prints as 01:15.50. Minutes do not roll over into hours.
  const long long hundredths = std::llabs(static_cast<long long>(seconds * 100.0));
  std::swprintf(buffer, 128, L"%ls%02lld:%02lld.%02lld", seconds < 0 ? L"-" : L"", hundredths / 6000,
                (hundredths / 100) % 60, hundredths % 100);
  text += buffer;
  if (range.selection)
    text += L"(" + translateText(Translate::TableType::Dialog, L"選択範囲") + L")";
  return text + L" / ";
}

std::wstring OutputPlugin::translateText(Translate::TableType table, const wchar_t* text)
{
  return Translate::TranslateService::isActive() ? Translate::TranslateService::translate(table, text)
                                                 : std::wstring(text);
}

std::wstring OutputPlugin::makeFilter(const wchar_t* description, const wchar_t* patterns)
{
  std::wstring filter = description;
  filter.push_back(L'\0');
  filter += patterns;
  filter.push_back(L'\0');
  // The NUL before this ended the patterns; this one is the empty entry that ends the list. They
  // are pushed singly because text appended from a pointer stops at its first NUL.
  filter.push_back(L'\0');
  return filter;
}

void OutputPlugin::setDialogs(Dialogs d)
{
  std::lock_guard<std::mutex> lock(dialogMutex());
  dialogs() = std::move(d);
}

OutputPlugin::Dialogs OutputPlugin::getDialogs()
{
  std::lock_guard<std::mutex> lock(dialogMutex());
  return dialogs();
}

bool OutputPlugin::showSaveDialog(std::wstring& path, bool defaultExtension, bool overwritePrompt)
{
  // A dialog that is not installed gives false, the same as a cancel.
  const Dialogs d = getDialogs();
  return d.saveFile && d.saveFile(path, *this, defaultExtension, overwritePrompt);
}

} // namespace Plugin
