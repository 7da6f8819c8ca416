#pragma once
// One item on a layer: a frame range divided into sections, an effect chain and its switches.
#include <memory>
#include <string>
#include <vector>

#include "Edit/EffectManager.h"
#include "Effect/Item/EffectItemNumber.h"
#include "System/IniFile.h"

namespace Edit {

class Group;
class Scene;

// Values of number items at a frame, kept when a section boundary is added there.
using SectionValues = Effect::EffectItemNumber::CapturedValues;

class Object : public EffectManager {
public:
  Object(int layer, int start, int end);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::shared_ptr<Group> group;
  int startFrame = 0;
  int endFrame = 0;          // inclusive
  std::vector<int> sections; // boundaries as offsets from the start, ascending
  int layerIndex = -1;       // -1: in no scene
  bool clipping = false;
  bool camera = true;
  bool selected = false; // kept equal to membership in the scene's selection

  // Groups.
  void joinGroup(const std::shared_ptr<Group>& newGroup);
  void leaveGroup();

  // Sections.
  int sectionCount() const { return static_cast<int>(sections.size()) + 1; }
  int getSectionIndex(int frame) const;
  int getSectionStart(int index) const;
  int getSectionLength(int index) const;
  bool isInnerSectionFrame(int frame) const;
  bool canCreateSection(int frame) const;
  // Adds a boundary at (or after) the frame; returns the boundary's index or -1 when none fits.
  int insertSection(int frame);
  // The same, and every number item gets the point of the new boundary (its default, or the
  // captured value).
  void insertSection(int frame, const SectionValues* captured);
  // Removes boundary index - 1; false when there is no such boundary.
  bool eraseSection(int index);
  // The same, and number items whose points follow the sections lose that boundary's point.
  void eraseSectionPoints(int index);
  // The value of every number item at the frame (for a new boundary or for cutting in two).
  SectionValues captureSectionValues(Scene* scene, const std::shared_ptr<Object>& self, int frame,
                                     bool forSplitting) const;
  // Fills two new objects with the parts before and from the frame; false when the frame is not
  // inside (start excluded).
  bool splitAt(const std::shared_ptr<Object>& self, int frame, Object& first, Object& second, Scene* scene) const;
  // Places the named effect with its default values (an input brings its output); a filter can be
  // put before another effect.
  void initializeEffect(const std::wstring& name, const Effect::EffectBase* before);
  // Removes an effect; a leading effect only when it is a filter followed by another filter.
  void removeEffect(const Effect::EffectBase* effect);
  // The absolute frame of every section point: start, each boundary, end.
  std::vector<int> getFrameList() const;

  // Object sections of project and scene files.
  void writeFrameIniFile(System::IniFile::Save& save) const;
  void writeFlagIniFile(System::IniFile::Save& save) const;
  void readFlagIniFile(const System::IniFile::SectionRef& section);
  void writeEffectIniFile(System::IniFile::Save& save, const std::string& sectionName) const;
  void loadEffectIniFile(const System::IniFile& ini, const std::string& sectionName);
  // The effects of an effect alias (sections Effect.0, Effect.1, ...) added in order, each before
  // the given effect when one is given.
  void loadEffectAliasFile(const System::IniFile& ini, const Effect::EffectBase* before);

  // Legacy object files: the switches and effect sections of an object section.
  void loadEffectSvoFile(const System::IniFile& ini, const std::string& sectionName);
  // Appends this object to the previous one of its layer as a last section; false (nothing
  // changed) unless it starts right after it on the same layer.
  bool mergeIntoPrevious(Object& previous);

private:
  // The effect sections <name>.0, <name>.1, ... added to the chain in order, each moved before
  // `before` when one is given; "no effect defined." (at the place) without the first.
  void readEffectSections(const System::IniFile& ini, const std::string& sectionName, const Effect::EffectBase* before,
                          const char* place);
};

} // namespace Edit
