// Aliases: pieces of the document saved under a name into %Alias% and placed again later, as new
// objects at a layer and frame or as effects added to objects.
#include <cwctype>
#include <filesystem>

#include "Dialog/MessageBox.h"
#include "Edit/Command/EditCommand.h"
#include "Edit/Command/EditCommandHost.h"
#include "Edit/Command/EditCommandSupport.h"
#include "Edit/Object.h"
#include "Edit/ObjectList.h"
#include "Edit/Scene.h"
#include "Effect/EffectBase.h"
#include "Effect/EffectService.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "Translate/TranslateService.h"

namespace Edit {

using namespace CommandSupport;

namespace {

// Reads alias files back into the scene and writes objects or an effect out as alias files. A load
// first passes readAlias; loadObjectAlias then either makes one object in its own update section
// or hands a list of objects to pasteAt, while loadEffectAlias adds to an existing object. The
// three save commands differ in what they write: each gives saveAlias a callback, and saveAlias
// asks for the name, checks it and opens the file. The file extension and the section names tie
// both halves together, because loadObjectAlias chooses its route by them.
const wchar_t* const kLoadFailed = L"エイリアスの読み込みに失敗しました";

// The alias file read whole; false (and the load-failed message posted) when it is missing or
// cannot be read.
bool readAlias(const std::wstring& path, System::IniFile& ini)
{
  // The path may start with a folder placeholder such as the %Alias% that saveAlias expands, so it
  // is expanded before the file system sees it.
  const std::wstring expanded = System::FileName::toExpandedPath(path);
  std::error_code error;
  // Both loaders call this function outside their try blocks. The error-code form keeps a path
  // that cannot be examined from throwing here: it counts as missing, and so does a folder.
  if (!std::filesystem::is_regular_file(System::File::nativePath(expanded), error)) {
    System::Log::warnWide("Edit::EditCommand::readAlias", L"alias file not found : %ls", expanded.c_str());
    Dialog::postError(L"%ls", kLoadFailed);
    return false;
  }
  ini.loadFile(expanded);
  if (ini.hasLoadError()) {
    Dialog::postError(L"%ls", kLoadFailed);
    return false;
  }
  return true;
}

// Shared by both loaders, which therefore log under the same place name. The exception text goes
// to the log only; the user gets the fixed message.
void reportLoadFailure(const std::exception& e)
{
  System::Log::warn("Edit::EditCommand::loadObjectAlias", "%s", e.what());
  Dialog::postError(L"%ls", kLoadFailed);
}

} // namespace

// ---- placing -----------------------------------------------------------------------------------

void EditCommand::loadObjectAlias(const std::wstring& path, int layer, int frame)
{
  constexpr const char* place = "Edit::EditCommand::loadObjectAlias";
  System::Log::infoWide(place, L"load object [%ls] layer=%d frame=%d", path.c_str(), layer, frame);
  System::IniFile ini;
  if (!readAlias(path, ini))
    return;
  try {
    EditService& edit = service();
    // An effect alias has no "Object" section, since saveEffectAlias writes "Effect.0", so it is
    // recognised by its extension. Any other file with an "Object" section holds one object, and
    // the rest are read as a list of numbered objects.
    const bool effectAlias = System::FileName::getExtension(path) == L"effect";
    if (effectAlias || ini.findSection("Object").exists()) {
      UpdateSection section(edit);
      section.updateLayers = true;
      section.notifyObjectEdited = true;
      section.refreshTimeSetting = true;
      Undo::UndoService* undo = openStep(section);
      Scene& scene = *section.scene;
      runChange(section, [&] {
        checkFrame(frame, place);
        // The end shrinks as the zoom value grows: at frame 100 with a zoom value of 1000 it is
        // 100 + 800 = 900. The sum is made in 64 bits and checked before it is narrowed to int, so
        // a large frame cannot wrap around.
        const int64_t end = static_cast<int64_t>(frame) + 800000 / scene.zoom.value();
        checkFrame(end, place);
        const auto object = effectAlias ? scene.loadObjectAliasFileEffect(ini, layer, frame, static_cast<int>(end))
                                        : scene.loadObjectAliasFile(ini, layer, frame, static_cast<int>(end), true);
        // The object must exist before its creation can be recorded. openStep can return null, so
        // the step is tested first.
        if (undo)
          undo->pushObjectCreate(object);
        setFocus(section, object);
      });
      return;
    }
    // No update section is opened on this route; pasteAt receives the edit service and the list
    // does its own pasting.
    auto list = LayerObjectManager::loadObjectList(ini);
    if (list->empty()) {
      // A file with no object in it places nothing: the user is told rather than left guessing.
      Dialog::postError(L"%ls", kLoadFailed);
      return;
    }
    pasteAt(edit, *list, layer, frame, true, place);
  } catch (const std::exception& e) {
    reportLoadFailure(e);
  }
}

// The object must not be null, as its layer and frame are read for the log line at once. The file
// is read before the update section opens, so an unreadable alias leaves the document untouched.
// The lambda only says how the effects are loaded at a position; addEffectsWithCompanions decides
// where and when it is called.
void EditCommand::loadEffectAlias(const std::shared_ptr<Object>& object, const std::wstring& path,
                                  const Effect::EffectBase* before, bool replace)
{
  System::Log::infoWide("Edit::EditCommand::loadEffectAlias", L"load effect [%ls] layer=%d frame=%d", path.c_str(),
                        object->layerIndex, object->startFrame);
  // Replacing needs the effect to replace.
  if (replace && !before)
    return;
  System::IniFile ini;
  if (!readAlias(path, ini))
    return;
  try {
    UpdateSection section(service());
    setEffectFlags(section, object);
    openStep(section);
    addEffectsWithCompanions(section, object, before, replace,
                             [&](Object& o, const Effect::EffectBase* at) { o.loadEffectAliasFile(ini, at); });
  } catch (const std::exception& e) {
    reportLoadFailure(e);
  }
}

// ---- saving ------------------------------------------------------------------------------------

namespace {

// Names become file names and the names of settings sections: no folder parts, no brackets, no
// control characters.
bool isAliasName(const std::wstring& name)
{
  // The two dots are refused anywhere in the name, so "a..b" fails as well as "..". An empty name
  // fails here too, which sends the user back to the dialog.
  if (name.empty() || name.find(L"..") != std::wstring::npos)
    return false;
  for (wchar_t c : name)
    if (c == L'/' || c == L'\\' || c == L'[' || c == L']' || std::iswcntrl(static_cast<wint_t>(c)))
      return false;
  return true;
}

// Labels are held to less than names: slashes and brackets are allowed in them, and an empty label
// passes.
bool hasControlCharacter(const std::wstring& text)
{
  for (wchar_t c : text)
    if (std::iswcntrl(static_cast<wint_t>(c)))
      return true;
  return false;
}

// The loop of the three save commands: asks for the name and label (kept from pass to pass) until
// the user cancels or a file is written, asks before replacing a file of that name, writes it,
// and lists the aliases again with the new one under its label.
void saveAlias(const std::wstring& subtitle, const wchar_t* extension,
               const std::function<void(System::IniFile::Save&)>& write)
{
  // Without an effect service the dialog simply gets no labels to offer.
  Effect::EffectService* effects = Effect::EffectService::Get();
  const std::vector<std::wstring> labels = effects ? effects->getLabelList() : std::vector<std::wstring>();
  std::wstring name, label;
  for (;;) {
    if (!EditCommandHost::askAliasName(subtitle, name, label, labels))
      return;
    if (!isAliasName(name) || hasControlCharacter(label)) {
      Dialog::showError(L"%ls", L"使用できない文字が含まれています");
      continue;
    }
    const std::wstring folder = System::FileName::toExpandedPath(L"%Alias%");
    const std::wstring path = folder + L"/" + name + L"." + extension;
    std::error_code error;
    // The question is asked only when the file exists. Declining it returns to the name dialog,
    // not out of the command.
    if (std::filesystem::exists(System::File::nativePath(path), error) &&
        !Dialog::showConfirm(L"同名のエイリアスが存在しています\n上書きしますか？"))
      continue;
    try {
      System::File::createDirectory(folder);
      System::IniFile::Save save(path);
      write(save);
      // Closed inside the try, so an exception raised while finishing the file reaches the same
      // handler as one raised while writing it.
      save.close();
    } catch (const std::exception& e) {
      System::Log::warn("Edit::EditCommand::saveAlias", "%s", e.what());
      Dialog::showError(L"%ls", L"エイリアスの保存に失敗しました");
    }
    if (effects) {
      effects->reloadAliases();
      effects->setAliasLabel(name, label);
    }
    return;
  }
}

} // namespace

void EditCommand::saveObjectAlias()
{
  // The targets are taken once, before the dialog, and the callback writes exactly this list.
  const auto list = targets(currentScene());
  if (list.empty())
    return;
  saveAlias(Translate::TranslateService::translate("Dialog", L"オブジェクト"), L"object",
            [&](System::IniFile::Save& save) {
              // A single object goes under "Object", the section loadObjectAlias looks for, and
              // its layer is not written because the load supplies one.
              if (list.size() == 1) {
                save.writeSection(std::string("Object"));
                list[0]->writeFrameIniFile(save);
                list[0]->writeFlagIniFile(save);
                list[0]->writeEffectIniFile(save, "Object");
                return;
              }
              // One numbering serves the whole file, so it lives outside the loop. Objects without
              // a group get no "group" value.
              LayerObjectManager::GroupNumbers groups;
              for (size_t n = 0; n < list.size(); ++n) {
                const Object& object = *list[n];
                // Sections are named by position in the selection order: three targets give "0",
                // "1" and "2". The same name is passed on to writeEffectIniFile, so that an
                // object's effects are filed under its own section.
                const std::string section = std::to_string(n);
                save.writeSection(section);
                save.writeValue("layer", object.layerIndex);
                object.writeFrameIniFile(save);
                object.writeFlagIniFile(save);
                if (object.group)
                  save.writeValue("group", groups.numberOf(object.group.get()));
                object.writeEffectIniFile(save, section);
              }
            });
}

// Unlike the single-object case of saveObjectAlias, this writes flags and effects but no frame
// data.
void EditCommand::saveSingleObjectAlias(const std::shared_ptr<Object>& object)
{
  if (!object)
    return;
  saveAlias(Translate::TranslateService::translate("Dialog", L"全体"), L"object", [&](System::IniFile::Save& save) {
    save.writeSection(std::string("Object"));
    object->writeFlagIniFile(save);
    object->writeEffectIniFile(save, "Object");
  });
}

// Takes the effect's display name as the dialog subtitle and writes its parameters into one
// "Effect.0" section.
void EditCommand::saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect)
{
  if (!effect)
    return;
  saveAlias(effect->getDisplayName(), L"effect", [&](System::IniFile::Save& save) {
    save.writeSection(std::string("Effect.0"));
    effect->saveIniSectionParameter(save);
  });
}

} // namespace Edit
