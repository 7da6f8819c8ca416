#pragma once
// The text entry of the system: a self-drawn, single-font editor for one-line fields and for the
// multi-line texts of text objects. It keeps the text (UTF-16, line breaks always one line feed),
// a caret, an anchor and a selection, scrolls to keep the caret in view, blinks its own caret,
// takes keys, characters and input-method text through the input dispatcher, offers an edit menu,
// can filter typed and pasted characters by a regular expression, can join a Tab focus group and
// can be tied to a vertical scroll bar.
#include <QString>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Control/EditFocusGroup.h"
#include "Resource/TextFormat.h"
#include "System/Timer.h"
#include "Window/WindowControl.h"

namespace Window {
class BaseMenu;
}

namespace Control {

class EditScrollBarControl;

class EditControl : public Window::WindowControlRenderTarget, public EditFocusGroup, public Resource::FontResource {
public:
  // Placed by the owner.
  explicit EditControl(Window::ControlContainer* container);
  // y 0 and the parent's full height.
  EditControl(Window::WindowControl* parent, int x, int w);
  ~EditControl() override;

  // Line ends made single line feeds, the caret and selection clamped, the text laid out again.
  void updateText();
  // Scrolls so that the caret is in view (and centres short content when asked), then tells the
  // scroll callback.
  void updateScroll();
  void eraseText(int from, int to);
  void updateImePosition();
  // The text index at a content point.
  int getTextPosition(int x, int y) const;
  void editCursorUp(int lines);
  void editCursorDown(int lines);
  void drawCursor(bool shown);
  void drawSelectRange();
  // Caret at the index, never between the two units of a surrogate pair.
  void setCaretPosition(int index);
  void selectWord(int position);
  int lineStart(int position) const;
  int lineEnd(int position) const;
  bool hasSelection() const { return selectionStart < selectionEnd; }
  QString selectedText() const { return text.mid(selectionStart, selectionEnd - selectionStart); }
  // Shows the caret and starts its blink period again.
  void restartCaret();
  // Takes the keyboard focus as a press does: wheel and right button, caret, blink.
  void takeFocus(bool wantsIme);

  void procMouseMove(int x, int y) override;
  void procMouseDrag(int dx, int dy) override;
  void procLButtonDown(int x, int y) override;
  void procRButtonDown(int x, int y) override;
  void procMouseWheel(int x, int y, int delta) override;
  bool procKeyDown(int key) override;
  bool procChar(int unit) override;
  void procImeResult(const std::wstring& result) override;
  void procImePreedit(const std::wstring& preedit, int cursor) override;
  bool imeCursorRect(Window::Rect& rect) override;
  void procKillFocus(Window::WindowMouse* next) override;
  bool procFocusIme() override;
  void procMouseHover() override;
  void procPaint() override;
  virtual void insertEditMenu(Window::BaseMenu& menu);

  void setGroupFocus(bool on) override;
  bool canTakeFocus() override { return hitTestable && enabled; }

  QString text;
  int caret = 0, anchor = 0;
  int selectionStart = 0, selectionEnd = 0;
  int scrollX = 0, scrollY = 0;
  int contentWidth = 0, contentHeight = 0;
  bool centerHorizontal = false, centerVertical = false;
  bool editMenu = false;
  std::wstring filter;                      // ECMAScript class of the accepted characters; empty: every character
  const Media::Brush* background = nullptr; // "Background" when not set
  Resource::TextFormat* format;
  bool caretShown = false;
  EditScrollBarControl* scrollBar = nullptr;
  std::function<void(EditControl*)> onChange;
  std::function<void(EditControl*)> onScroll;
  std::function<bool(int key)> onKey;
  std::function<void()> onHover;

  // The laid-out lines: one per line of the text.
  int lineCount() const { return int(lines_.size()); }
  double lineHeight(int line) const { return lines_[size_t(line)].height; }
  // The x of the caret boundary at a text index, in content coordinates.
  double cursorX(int index) const;
  QString preedit() const { return preedit_; }

protected:
  // Edits of the keys and characters.
  void commitEdit();
  // After the caret moved: caret shown, scrolled into view, drawn, the mouse cursor hidden.
  void caretMoved();
  void insertText(const QString& text);
  void eraseSelection();
  void deleteForward();
  void deleteBackward();

private:
  struct Box {
    double left, top, width, height;
  };
  // One line of the text (without its line feed) with its own layout, so that an edit lays out
  // only the lines it changed.
  struct TextLine {
    QString text;
    int start = 0;
    double y = 0, height = 0, width = 0;
    std::unique_ptr<QTextLayout> layout;
    QTextLine line() const { return layout->lineAt(0); }
    int end() const { return start + int(text.size()); }
  };
  std::unique_ptr<QTextLayout> layoutLine(const QString& line) const;
  Box caretBox(int position) const;
  size_t lineOf(int position) const;
  size_t lineAtY(double y) const;
  // The position nearest to x on a line.
  int positionOnLine(size_t line, double x) const;
  void drawLines(const Media::Brush& brush);
  void autoScroll(int x, int y);
  int viewWidth() const;
  int viewHeight() const;
  int marginX() const;
  int marginY() const;
  void spanSelection();
  bool tabToGroup();
  bool accepts(const QString& unit);
  QString filtered(const QString& text);
  const std::wregex* filterRegex();

  std::vector<TextLine> lines_;
  System::Timer blink_;
  int pressX_ = 0, pressY_ = 0; // the press point in full-control coordinates
  QString preedit_;
  std::wstring compiledFilter_;
  std::unique_ptr<std::wregex> filterRegex_;
};

} // namespace Control
