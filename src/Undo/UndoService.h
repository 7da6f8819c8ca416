#pragma once
// Undo by records: before a change each target's state is pushed; committing a step keeps the
// records whose target changed; undo and redo replay a step of the current scene's history.
#include <memory>
#include <vector>

#include "Setting/SectionBinding.h"
#include "System/Config.h"
#include "System/ServiceHolder.h"
#include "Undo/UndoHistory.h"

namespace Effect {
class EffectBase;
class EffectItem;
} // namespace Effect
namespace Edit {
class EditService;
class Layer;
class Object;
class UpdateSection;
} // namespace Edit

namespace Undo {

class UndoItem;

class UndoService {
public:
  static constexpr int kDefaultUndoMax = 100;

  UndoService();
  ~UndoService();
  UndoService(const UndoService&) = delete;
  UndoService& operator=(const UndoService&) = delete;

  // The process-wide service: made by the first acquire, destroyed by the last release.
  static UndoService& acquire();
  static void release();
  static UndoService* Get();

  void setEditService(Edit::EditService* service) { editService_ = service; }
  void setCurrentHistory(UndoHistory* history) { currentHistory_ = history; }
  UndoHistory* getCurrentHistory() const { return currentHistory_; }

  int getUndoMax() const { return undoMax_; }
  void setUndoMax(int value) { undoMax_ = value; }

  void pushObjectUpdate(const std::shared_ptr<Edit::Object>& object);
  void pushObjectCreate(const std::shared_ptr<Edit::Object>& object);
  void pushObjectDelete(const std::shared_ptr<Edit::Object>& object);
  void pushObjectSection(const std::shared_ptr<Edit::Object>& object);
  void pushObjectGroup(const std::shared_ptr<Edit::Object>& object);
  void pushObjectEffect(const std::shared_ptr<Edit::Object>& object);
  void pushObjectFlag(const std::shared_ptr<Edit::Object>& object);
  void pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object);
  void pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect);
  void pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer);
  // Records built by their owner (layer moves, insertions and deletions).
  void pushItem(std::unique_ptr<UndoItem> item);

  void beginStep();
  void commitStep();
  // Writes the before-state of every pending record back, newest first, and drops the records:
  // an edit that failed part-way leaves the document as it was and adds no step.
  void rollbackStep(Edit::UpdateSection& section);
  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;
  // Undo and redo restricted to a step that edited nothing but the given text item.
  bool undoText(const Effect::EffectItem* item);
  bool redoText(const Effect::EffectItem* item);
  static bool isTextOnlyStep(const UndoStep& step, const Effect::EffectItem* item);

  bool isStepOpen() const { return stepOpen_; }
  bool isModified() const { return modified_; }
  void setModified(bool modified) { modified_ = modified; }
  size_t getPendingCount() const { return pendingItems_.size(); }

private:
  static System::ServiceHolder<UndoService>& holder();
  void replay(UndoStep& step, bool backwards, bool textOnly);

  // Settings section "Undo": the number of steps kept per scene.
  System::Config::Section section_{"Undo"};
  int32_t undoMax_ = kDefaultUndoMax;
  System::Config::Int pUndoMax_{section_, "UndoMax", &undoMax_, kDefaultUndoMax};
  Setting::SectionBinding binding_{section_};
  Edit::EditService* editService_ = nullptr;
  UndoHistory* currentHistory_ = nullptr;
  std::vector<std::unique_ptr<UndoItem>> pendingItems_;
  bool modified_ = false;
  bool stepOpen_ = false;
};

} // namespace Undo
