#pragma once
// The edit commands that the timeline, the preview, the object setting window, the layer headers
// and the menus run on the current scene of the edit service. A command that changes the
// document takes its targets (the selected objects in selection order, else the focused object
// when it is in the scene; none: nothing happens at all), writes one log line, and makes its
// change in one update section with one undo step. A change that fails part-way is taken back
// before the exception leaves the command: the scene is then as it was and no step is added.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Effect {
class EffectBase;
class EffectItemNumber;
class EffectItemNumberGroup;
} // namespace Effect

namespace Edit {

class Object;
class ObjectList;
class Scene;
class UpdateSection;

class EditCommand {
public:
  // A frame range of one layer, both ends inclusive.
  struct Span {
    int start = 0;
    int end = 0;
  };
  using SpansByLayer = std::unordered_map<int, std::vector<Span>>;
  // Runs on a new object inside the open section of its creation.
  using ObjectCallback = std::function<void(const std::shared_ptr<Object>& object, UpdateSection& section)>;
  // An entry of a popup menu built by the commands.
  struct MenuEntry {
    std::wstring caption;
    std::function<void()> action;
    bool enabled = true;
  };

  // The targets of the current scene (see above).
  static std::vector<std::shared_ptr<Object>> getTargets();

  // ---- delete, split and trim ----------------------------------------------------------------

  static void deleteObject();
  // Each target with start < frame <= end becomes two objects, the first ending at frame - 1;
  // the parts take the targets' places in the selection.
  static void splitObject(int frame);
  // Of every target that crosses an end of the selected frame range only the frames inside stay
  // (moved back to the target's start when it began before the range); the rest goes to the
  // object clipboard.
  static void trimObject();
  static bool canSplitObjectAt(const Object& object, int frame);

  // The four cuts of an object at the ends of a range e..m - 1, with the section open and its
  // step open. The parts kept stay in the object's group (and focus); the parts cut away go to
  // the object clipboard.
  static void cutOutMiddle(UpdateSection& section, const std::shared_ptr<Object>& object, int e, int m);
  static void keepMiddle(UpdateSection& section, const std::shared_ptr<Object>& object, int e, int m);
  static void keepFirstPart(UpdateSection& section, const std::shared_ptr<Object>& object, int f);
  static void keepSecondPart(UpdateSection& section, const std::shared_ptr<Object>& object, int f);
  // Moves the later objects of each layer left over the frames that the list's objects covered.
  static void closeObjectListGaps(UpdateSection& section, const ObjectList& list);
  // On each layer every object after a span moves left by the lengths of the spans before it.
  static void closeGaps(UpdateSection& section, SpansByLayer& spans);

  // ---- copy, cut, paste and duplicate ---------------------------------------------------------

  static void copyObject();
  // With a selected frame range only the frames inside it are cut (cutObjectRange).
  static void cutObject(bool closeGap);
  // Selects every object of an unlocked layer that meets the selected frame range, then cuts.
  static void cutSelectedFrameRange(bool closeGap);
  static void cutObjectRange(bool closeGap);
  // The clipboard at the layer and frame (moved right past obstacles), or at the cursor.
  static void pasteObject(int layer, int frame);
  static void pasteObject();
  // Copies of the targets at their frames, on the first layers below where they are free.
  static void duplicateObject();
  static bool canSeparateAudioObject();
  // The audio of one movie object as audio objects on free layers below it.
  static void separateAudioObject();
  // "切り取り", "コピー", "貼り付け", "削除", "複製".
  static std::vector<MenuEntry> editMenuEntries();
  template <class Menu>
  static void appendEditMenuItems(Menu& menu)
  {
    appendEntries(menu, editMenuEntries());
  }

  // ---- objects and sections, lengths and gaps -------------------------------------------------

  // A new object of the effect at the first free frame at or after the frame, ending before the
  // next object (at most 800000 / zoom frames long), focused.
  static void createObject(const std::wstring& effectName, int layer, int frame, const ObjectCallback& callback = {});
  // The callback of a file dropped as a new object: the object's input takes the file.
  static ObjectCallback applyDroppedFile(const std::wstring& path);
  // Whether a drop on the layers takes the file: an object alias or a file whose extension makes a
  // media object. By the extension alone, so a drag may ask on every move; a file that does not
  // open is refused at the drop, where the box says why.
  static bool acceptsDroppedFile(const std::wstring& path);
  // A new scene for the media file (its size, rate and audio rate proposed in the scene dialog),
  // placed before the scene sceneId, with the file as its first object.
  static bool createSceneFromFile(const std::wstring& path, int sceneId);
  static void createSection(const std::shared_ptr<Object>& object, int frame);
  static void createSection(int frame);
  static void deleteSection(const std::shared_ptr<Object>& object, int section);
  static void deleteSection(int frame);
  static bool canCreateSectionAt(const Object& object, int frame);
  static bool canDeleteSectionAt(const Object& object, int frame);
  static void removeObjectLeftGap();
  static void insertNullFrame(int frame);
  static void changeObjectLength();
  static void changeSectionLength(const std::shared_ptr<Object>& object, int section);
  static void moveToSpecifiedFrame();
  static void moveToNextSection();
  static void moveToPreviousSection();

  // ---- groups, effects, switches and view settings --------------------------------------------

  static void setGroup();
  static void clearGroup();
  static void setEffect(const std::shared_ptr<Object>& object, const std::wstring& name,
                        const Effect::EffectBase* before, bool replace);
  static void removeEffect(const std::shared_ptr<Object>& object, const Effect::EffectBase* effect);
  static void setEnableTargetObject(const std::shared_ptr<Object>& object, bool enable);
  static void setEnableObject(const std::vector<std::shared_ptr<Object>>& objects, bool enable);
  static void setLockTargetObject(const std::shared_ptr<Object>& object, bool lock);
  static void setLockObject(const std::vector<std::shared_ptr<Object>>& objects, bool lock);
  static void setMovementSettings(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                                  const std::vector<double>& parameters);
  static void inputMovementSetting(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item);
  static void toggleMovementGroup(const std::shared_ptr<Object>& object, Effect::EffectItemNumberGroup& group,
                                  Effect::EffectItemNumber& item);
  static void adjustLayerRange();
  static void toggleLayerLock();
  static void toggleLayerHide();
  static void setGridXY(bool enable);
  static void setCameraGrid(bool enable);
  static void setCameraFreeView(bool enable);
  static void setVisibleClippingObjectView(bool enable);
  static void beginTextEdit();
  // "グループ化", "グループ解除".
  static std::vector<MenuEntry> groupMenuEntries();
  template <class Menu>
  static void appendGroupMenuItems(Menu& menu)
  {
    appendEntries(menu, groupMenuEntries());
  }

  // ---- aliases --------------------------------------------------------------------------------

  static void loadObjectAlias(const std::wstring& path, int layer, int frame);
  static void loadEffectAlias(const std::shared_ptr<Object>& object, const std::wstring& path,
                              const Effect::EffectBase* before, bool replace);
  static void saveObjectAlias();
  static void saveSingleObjectAlias(const std::shared_ptr<Object>& object);
  static void saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect);

private:
  template <class Menu>
  static void appendEntries(Menu& menu, const std::vector<MenuEntry>& entries)
  {
    for (const MenuEntry& entry : entries)
      menu.insertItem(entry.caption, entry.action).setEnabled(entry.enabled);
  }
};

} // namespace Edit
