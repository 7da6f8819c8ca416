#pragma once
// The record passed to EffectBase::itemEvent.
#include <cstdint>
#include <memory>

#include "Effect/EffectTypes.h"

namespace Effect {

enum EffectEventCode : int32_t {
  kItemChanged = 1,     // argument: the changed item
  kFileDropped = 2,     // argument: the dropped file's path
  kObjectSplit = 3,     // argument: the object that was cut
  kStartFrameMoved = 4, // argument: the start frame before the edge was dragged (the object has the new one)
  kEndFrameMoved = 5,   // argument: the end frame before the edge was dragged (the object has the new one)
  kSeparatedAudio = 6,  // argument: the audio track index
  kShowFilePath = 100,
};

struct EffectEvent {
  int32_t code = 0;
  Edit::UpdateSection* section = nullptr;
  Edit::Object* object = nullptr;
  std::shared_ptr<EffectBase> effect; // keeps the effect alive for the call
  union Argument {
    void* pointer;
    int32_t integer;
  } argument{nullptr};

  EffectItem* item() const { return static_cast<EffectItem*>(argument.pointer); }
  const wchar_t* path() const { return static_cast<const wchar_t*>(argument.pointer); }
  Edit::Object* cutObject() const { return static_cast<Edit::Object*>(argument.pointer); }
  // Marks the open section to rebuild the setting window and refresh the time, colour and text
  // windows: an item change that shows, hides or changes other items.
  void rebuildPanels() const;
};

} // namespace Effect
