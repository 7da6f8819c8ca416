#pragma once
// Media chosen by file or by scene of the project (exactly one of them, or neither), and the
// mask source: a built-in figure, an image file, a scene or a named buffer ("*" + name).
// Scenes are written by their names.
#include "Effect/EffectItemSelect.h"

namespace Effect {

class EffectItemCheck;

class EffectItemMediaFile : public EffectItem {
public:
  EffectItemMediaFile(ItemList* list, std::wstring name);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  const std::wstring* getFilePath() const override;
  void setFilePath(const std::wstring& path) override;

  // The scene when the current project has it, else none.
  void setScene(int32_t id);

  std::wstring filter;
  std::wstring path;
  int32_t scene = -1;
  int32_t frames = 0; // 0 = not known yet
};

class EffectItemMaskSelect : public EffectItem {
public:
  EffectItemMaskSelect(ItemList* list, std::wstring name, EffectItemCheck* fitScene = nullptr);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  const std::wstring* getFilePath() const override;
  void setFilePath(const std::wstring& path) override;

  void setScene(int32_t id);

  const EffectItemSelect::SharedList* figures;
  int32_t figure = 1;
  int32_t scene = -1;
  std::wstring source; // an image path, or "*" + the name of a buffer of the render context
  EffectItemCheck* fitScene;
};

// The name of a scene of the current project, or none; the id of the scene of a name, or -1.
const std::wstring* findSceneName(int32_t id);
int32_t findSceneId(const std::wstring& name);

} // namespace Effect
