#pragma once
// The editor of the text setting window: an editor bound to the text item of a text object that
// writes every change into the item (a burst of typing is one undo step), with a word list of
// ready-made snippets, colour and font menus for the control tag under the caret, keys that wrap
// the selection in position and size tags, dropped "txt" files, and Ctrl+Z / Ctrl+Shift+Z on
// this item's text changes only.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Component/Setting/SettingTarget.h"
#include "Component/Setting/TextUndoBurst.h"
#include "Control/EditControl.h"

namespace Component {

class EffectTextSettingControl : public Control::EditControl {
public:
  struct Word {
    std::wstring name, text, after;
  };

  explicit EffectTextSettingControl(Window::WindowControl* parent, int x, int w);
  ~EffectTextSettingControl() override;

  // A word-list file (UTF-8): "name|text|after" lines, ";" comments, "\n" in text and after.
  static std::vector<Word> parseWordList(const std::string& utf8);
  const std::vector<Word>& wordList();

  void setTarget(const SettingTarget<Effect::EffectItemText>& target);
  bool clearTarget();
  bool hasTarget() const { return target.item != nullptr; }
  // The item's text into the editor.
  void loadText();

  // Inserts a text (and a text after the selection); a whole control tag leaves its parameters
  // selected.
  void insertWord(const QString& text, const QString& after);
  // Wraps the selection in a pair of position (dx, dy) or size (dx) tags, or moves the pair's
  // values on.
  void applyOffsetTag(wchar_t letter, int dx, int dy);
  // Selects the parameter under the caret of the tag around it: the tag letter when one could be
  // selected (with a comma count fitting the letter), 0 otherwise.
  wchar_t selectTagParameter();

  bool procDragOver(int x, int y, Window::DropRecord& record) override;
  bool procDrop(int x, int y, Window::DropRecord& record) override;

  SettingTarget<Effect::EffectItemText> target;

private:
  bool key(int key);
  void showWordMenu();
  void showColorMenu();
  void showFontMenu();
  void replaceSelection(const QString& text);
  void textChanged();
  void applyText();
  std::vector<Word> words_;
  bool wordsLoaded_ = false;
  TextUndoBurst burst_;
};

} // namespace Component
