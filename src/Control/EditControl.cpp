/*
 * Turns keys, characters and input-method text into changes of one string, and keeps the caret,
 * selection, line layouts and scroll offsets in step with it. A change to the text is followed by
 * updateText, which rebuilds lines_; caret boxes, hit positions and scrolling read lines_ and are
 * valid only after that. procKeyDown moves the caret itself or hands an edit to procChar as a
 * control code. Edits in procChar end in commitEdit, which collapses the selection, scrolls,
 * paints and calls onChange. Text positions count UTF-16 units.
 */
#include "Control/EditControl.h"

#include <QRegularExpression>
#include <cmath>

#include "Control/Clamp.h"
#include "Control/EditScrollBarControl.h"
#include "Setting/SettingService.h"
#include "System/Clipboard.h"
#include "Window/ProgramWindow.h"
#include "Window/WindowMouseService.h"

namespace Control {
namespace {

// A character above U+FFFF takes two units, a high one followed by a low one; these tests keep the
// caret and the delete keys from splitting such a pair.
bool isHighSurrogate(QChar c) { return c.unicode() >= 0xD800 && c.unicode() <= 0xDBFF; }
bool isLowSurrogate(QChar c) { return c.unicode() >= 0xDC00 && c.unicode() <= 0xDFFF; }

// The dot is not listed, so "3.14" counts as one word, while the minus sign in front of a number
// is left out. The line feed is listed, so a word never spans two lines.
constexpr wchar_t kWordDelimiters[] = L" ,(){}[]=+-/*<>#|\"\n\t";

bool isDelimiter(QChar c)
{
  for (const wchar_t* d = kWordDelimiters; *d; ++d)
    if (c.unicode() == *d)
      return true;
  return false;
}

// A missing settings service and a blink time of 0 or less both give 500, so the timer is not
// started with an empty period.
int caretBlinkTime()
{
  const Setting::SettingService* s = Setting::SettingService::Get();
  return s && s->system.caretBlinkTime > 0 ? s->system.caretBlinkTime : 500;
}

} // namespace

EditControl::EditControl(Window::ControlContainer* c)
    : WindowControlRenderTarget(c, 0, 0, 0, 0), format(&(*fontList)[Resource::TextFormatList::EditControl])
{
  setRect(0, 0, 0, 0);
  // updateText must come before updateScroll: even an empty text yields one line, and updateScroll
  // reads the caret's line from lines_.
  updateText();
  updateScroll();
}

EditControl::EditControl(Window::WindowControl* parent, int x, int w)
    : WindowControlRenderTarget(parent, x, 0, w, 0), format(&(*fontList)[Resource::TextFormatList::EditControl])
{
  updateText();
  updateScroll();
}

// The blink handler captures this, so it is cleared here, and the scroll bar drops its pointer to
// the editor that is going away.
EditControl::~EditControl()
{
  blink_.clear();
  if (scrollBar)
    scrollBar->edit = nullptr;
}

void EditControl::updateText()
{
  if (text.contains(QLatin1Char('\r'))) {
    static const QRegularExpression lineEnds(QStringLiteral("(\r\n|\r)"));
    text.replace(lineEnds, QStringLiteral("\n"));
  }
  const int length = int(text.size());
  // A text shortened from outside may leave the caret or selection past its end; a selection that
  // no longer fits collapses onto the clamped caret.
  caret = clampRange(caret, 0, length);
  if (selectionEnd > length) {
    anchor = caret;
    selectionStart = selectionEnd = caret;
  }
  // lines whose text did not change keep their layout: only the edited ones are laid out again
  std::vector<QStringView> pieces;
  // A closing line feed yields an empty last line, so "a\nb\n" gives three pieces. The pieces are
  // views into text, which must not change until the new lines are built.
  for (qsizetype from = 0;;) {
    const qsizetype lf = text.indexOf(QLatin1Char('\n'), from);
    pieces.push_back(QStringView(text).mid(from, (lf < 0 ? text.size() : lf) - from));
    if (lf < 0)
      break;
    from = lf + 1;
  }
  std::vector<TextLine> old = std::move(lines_);
  if (!old.empty() && old[0].layout->font() != format->font())
    old.clear(); // the format changed: every line again
  // Equal lines are counted from the top, then from the bottom. With old lines A, B, C and new
  // lines A, X, C both counts are 1 and only X is laid out.
  size_t head = 0;
  while (head < old.size() && head < pieces.size() && old[head].text == pieces[head])
    ++head;
  size_t tail = 0;
  // The limits leave out the lines already counted in head, so no old line can be moved twice:
  // going from "a", "a" to "a" gives head 1 and tail 0.
  while (tail < old.size() - head && tail < pieces.size() - head &&
         old[old.size() - 1 - tail].text == pieces[pieces.size() - 1 - tail])
    ++tail;
  lines_.clear();
  lines_.reserve(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i < head) {
      lines_.push_back(std::move(old[i]));
    } else if (i >= pieces.size() - tail) {
      lines_.push_back(std::move(old[old.size() - (pieces.size() - i)]));
    } else {
      TextLine l;
      l.text = pieces[i].toString();
      l.layout = layoutLine(l.text);
      l.height = l.line().height();
      l.width = l.line().naturalTextWidth();
      lines_.push_back(std::move(l));
    }
  }
  // Kept lines may have shifted, so start and y are computed again for every line. The added 1
  // counts the line feed: in "ab\ncd" the second line starts at 3.
  int start = 0;
  double y = 0, width = 0;
  for (TextLine& l : lines_) {
    l.start = start;
    l.y = y;
    start = l.end() + 1;
    y += l.height;
    width = std::max(width, l.width);
  }
  contentWidth = int(std::ceil(width));
  contentHeight = int(std::ceil(y));
}

std::unique_ptr<QTextLayout> EditControl::layoutLine(const QString& line) const
{
  auto layout = std::make_unique<QTextLayout>(line, format->font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  QTextLine l = layout->createLine();
  l.setLineWidth(65536);
  l.setPosition(QPointF(0, 0));
  layout->endLayout();
  return layout;
}

int EditControl::viewWidth() const { return visible.width < 9 ? 0 : visible.width - 8; }
int EditControl::viewHeight() const { return visible.height < 9 ? 0 : visible.height - 8; }
// The margin is the space kept between caret and view edge. The cap of a quarter of the visible
// size stops it from filling a small field: width 40 with a line height of 17.2 gives min(10, 36)
// = 10.
int EditControl::marginX() const { return std::min(visible.width / 4, 2 * int(std::ceil(format->getLineHeight()))); }
int EditControl::marginY() const { return std::min(visible.height / 4, int(std::ceil(format->getLineHeight()))); }

size_t EditControl::lineAtY(double y) const
{
  // the last line whose top is not below y
  auto it = std::upper_bound(lines_.begin(), lines_.end(), y, [](double v, const TextLine& l) { return v < l.y; });
  return it == lines_.begin() ? 0 : size_t(it - lines_.begin() - 1);
}

size_t EditControl::lineOf(int position) const
{
  auto it =
      std::upper_bound(lines_.begin(), lines_.end(), position, [](int p, const TextLine& l) { return p < l.start; });
  return it == lines_.begin() ? 0 : size_t(it - lines_.begin() - 1);
}

int EditControl::positionOnLine(size_t i, double x) const
{
  const TextLine& l = lines_[i];
  const int p = l.line().xToCursor(x, QTextLine::CursorBetweenCharacters);
  return l.start + clampRange(p, 0, int(l.text.size()));
}

double EditControl::cursorX(int index) const
{
  const TextLine& l = lines_[lineOf(index)];
  return l.line().cursorToX(index - l.start);
}

// The width is that of the character after the caret and is 0 at a line's end; updateScroll uses
// it to keep that character in view too.
EditControl::Box EditControl::caretBox(int position) const
{
  const TextLine& l = lines_[lineOf(position)];
  const int local = clampRange(position - l.start, 0, int(l.text.size()));
  const double x = l.line().cursorToX(local);
  double w = 0;
  if (local < l.text.size())
    w = l.line().cursorToX(l.layout->nextCursorPosition(local)) - x;
  return {x, l.y, w, l.height};
}

int EditControl::getTextPosition(int x, int y) const { return positionOnLine(lineAtY(y), x); }

// An index inside a surrogate pair moves forward past the pair, so stepping left needs its own
// handling in procKeyDown.
void EditControl::setCaretPosition(int index)
{
  caret = clampRange(index, 0, int(text.size()));
  if (caret < text.size() && isLowSurrogate(text[caret]))
    ++caret;
}

void EditControl::updateScroll()
{
  const Box b = caretBox(caret);
  const int vw = viewWidth(), vh = viewHeight(), mx = marginX(), my = marginY();
  // Scrolls just far enough right, then left if needed. With the caret at 200, character width 8,
  // margin 20 and view 100, scrollX rises from 0 to 128.
  scrollX = std::max(scrollX, int(b.left + b.width) + mx - vw);
  scrollX = std::min(scrollX, int(b.left) - mx);
  scrollY = std::max(scrollY, int(b.top + b.height) + my - vh);
  scrollY = std::min(scrollY, int(b.top) - my);
  if (scrollX < 1)
    scrollX = 0;
  if (scrollY < 1)
    scrollY = 0;
  // Short content is centred by a negative offset: content 40 in a view of 100 gives -30. This has
  // to follow the floor at 0 above, which would wipe it out.
  if (centerHorizontal && contentWidth + mx / 2 < vw)
    scrollX = (contentWidth - vw) / 2;
  if (centerVertical && contentHeight + my / 2 < vh)
    scrollY = (contentHeight - vh) / 2;
  // Limits the empty space after the end to half a margin. It only lowers the offset, so a
  // negative centring value survives.
  scrollX = std::min(scrollX, std::max(0, mx / 2 + contentWidth - vw));
  scrollY = std::min(scrollY, std::max(0, my / 2 + contentHeight - vh));
  if (onScroll)
    onScroll(this);
}

// Each call scrolls by a quarter of the distance outside the control, so a pointer further away
// scrolls faster: x -8 moves by -2. Distances up to 3 are ignored, as a quarter of them rounds to
// 0. onScroll runs only when an offset really changed.
void EditControl::autoScroll(int x, int y)
{
  int sx = scrollX, sy = scrollY;
  const int w = full.width, h = full.height;
  if (x < -3)
    sx += x / 4;
  else if (x >= w + 4)
    sx += (x - w) / 4;
  if (y < -3)
    sy += y / 4;
  else if (y >= h + 4)
    sy += (y - h) / 4;
  const int vw = viewWidth(), vh = viewHeight(), mx = marginX(), my = marginY();
  sx = clampRange(sx, 0, std::max(0, contentWidth + mx / 2 - vw));
  sy = clampRange(sy, 0, std::max(0, contentHeight + my / 2 - vh));
  if (centerHorizontal && contentWidth + mx / 2 < vw)
    sx = (contentWidth - vw) / 2;
  if (centerVertical && contentHeight + my / 2 < vh)
    sy = (contentHeight - vh) / 2;
  if (sx == scrollX && sy == scrollY)
    return;
  scrollX = sx;
  scrollY = sy;
  if (onScroll)
    onScroll(this);
}

void EditControl::eraseText(int from, int to)
{
  from = clampRange(from, 0, int(text.size()));
  to = clampRange(to, from, int(text.size()));
  const int count = to - from;
  if (count <= 0)
    return;
  text.remove(from, count);
  // A caret behind the range moves back by its length, and one inside it lands on its start:
  // erasing 2 to 5 takes caret 10 to 7 and caret 4 to 2.
  if (caret > from)
    caret = std::max(from, caret - count);
  updateText();
}

void EditControl::eraseSelection()
{
  if (!hasSelection())
    return;
  const int from = selectionStart, to = selectionEnd;
  // The range is copied and cleared first, so updateText does not meet a selection reaching past
  // the shortened text.
  selectionStart = selectionEnd = 0;
  eraseText(from, to);
}

void EditControl::deleteForward()
{
  if (caret >= text.size())
    return;
  const int n = caret + 1 < text.size() && isHighSurrogate(text[caret]) && isLowSurrogate(text[caret + 1]) ? 2 : 1;
  text.remove(caret, n);
  updateText();
}

// The caret is moved back before updateText, so clamping and layout see a caret that fits the new
// text.
void EditControl::deleteBackward()
{
  if (caret <= 0)
    return;
  const int n = caret >= 2 && isHighSurrogate(text[caret - 2]) && isLowSurrogate(text[caret - 1]) ? 2 : 1;
  text.remove(caret - n, n);
  caret -= n;
  updateText();
}

// Returns null when there is no filter, which callers take as accepting everything. The compiled
// regex is kept until filter changes; a malformed filter throws std::regex_error, and the previous
// regex stays in place.
const std::wregex* EditControl::filterRegex()
{
  if (filter.empty())
    return nullptr;
  if (!filterRegex_ || compiledFilter_ != filter) {
    filterRegex_ = std::make_unique<std::wregex>(filter, std::regex::ECMAScript);
    compiledFilter_ = filter;
  }
  return filterRegex_.get();
}

bool EditControl::accepts(const QString& unit)
{
  const std::wregex* re = filterRegex();
  if (!re)
    return true;
  const std::wstring w(1, wchar_t(unit[0].unicode()));
  return std::regex_search(w, *re);
}

// With the filter [0-9], a pasted "1a2b" becomes "12".
QString EditControl::filtered(const QString& in)
{
  const std::wregex* re = filterRegex();
  if (!re)
    return in;
  // every match, without the parts between them
  const std::wstring w = in.toStdWString();
  std::wstring out;
  for (auto it = std::wsregex_iterator(w.begin(), w.end(), *re); it != std::wsregex_iterator(); ++it)
    out += it->str();
  return QString::fromStdWString(out);
}

void EditControl::insertText(const QString& in)
{
  const QString t = filtered(in);
  if (t.isEmpty())
    return;
  text.insert(caret, t);
  caret += int(t.size());
  updateText();
}

// The caret is shown at once, so it stays visible while keys keep coming and blinks only after a
// pause.
void EditControl::restartCaret()
{
  caretShown = true;
  blink_.set(caretBlinkTime(), [this] {
    caretShown = !caretShown;
    drawCursor(caretShown);
  });
}

// Scrolling comes before painting, so the caret is drawn at its final place.
void EditControl::caretMoved()
{
  restartCaret();
  updateScroll();
  updateImePosition();
  procPaint();
  if (mouse)
    mouse->requestedCursor = Window::MouseCursor::Hidden; // no mouse cursor while typing
}

void EditControl::commitEdit()
{
  anchor = caret;
  selectionStart = selectionEnd = caret;
  caretMoved();
  if (onChange)
    onChange(this);
}

// The anchor is the end that stays put and the caret the one that moves: anchor 5 and caret 2
// select 2 to 5.
void EditControl::spanSelection()
{
  anchor = clampRange(anchor, 0, int(text.size()));
  selectionStart = std::min(anchor, caret);
  selectionEnd = std::max(anchor, caret);
}

int EditControl::lineStart(int position) const
{
  // The search begins one before position because a line feed at position itself ends this line.
  // Position 0 is handled apart, since lastIndexOf takes -1 as the last character.
  const int i = position > 0 ? int(text.lastIndexOf(QLatin1Char('\n'), position - 1)) : -1;
  return i + 1;
}

int EditControl::lineEnd(int position) const
{
  const int i = int(text.indexOf(QLatin1Char('\n'), position));
  return i < 0 ? int(text.size()) : i;
}

// Selecting the same word again widens the selection to its line: in "foo bar", position 5 selects
// 4 to 7, and a second call selects 0 to 7. The caret and anchor are left to the caller.
void EditControl::selectWord(int position)
{
  int start = position;
  while (start > 0 && !isDelimiter(text[start - 1]))
    --start;
  int end = position;
  while (end < text.size() && !isDelimiter(text[end]))
    ++end;
  if (start == selectionStart && end == selectionEnd) {
    start = lineStart(position);
    end = lineEnd(position);
  }
  selectionStart = std::min(start, end);
  selectionEnd = std::max(start, end);
}

// Aims at the middle of the line above and then n - 1 line heights further. With lines of 20 and
// the caret's top at 60, n = 3 looks at y 10, the first line. Overshooting stops at the first
// line; the caret stays put only if it is already there.
void EditControl::editCursorUp(int n)
{
  const Box b = caretBox(caret);
  const double target = b.top - 0.5 * b.height;
  const size_t line = lineAtY(target - (n - 1) * b.height);
  if (lines_[line].y > target)
    return; // no line above
  setCaretPosition(positionOnLine(line, b.left));
}

void EditControl::editCursorDown(int n)
{
  const Box b = caretBox(caret);
  const double target = b.top + 1.5 * b.height;
  const size_t line = lineAtY(target + (n - 1) * b.height);
  if (target > lines_[line].y + lines_[line].height)
    return; // no line below
  setCaretPosition(positionOnLine(line, b.left));
}

bool EditControl::procKeyDown(int key)
{
  // The owner's handler sees each key first; a key it takes does nothing here.
  if (onKey && onKey(key)) {
    Window::ProgramWindow::discardCharMessages();
    return true;
  }
  const bool shift = mouse && mouse->keyState(Window::VK_SHIFT);
  const bool ctrl = mouse && mouse->keyState(Window::VK_CONTROL);
  const int length = int(text.size());
  switch (key) {
  case 0x21: // page up
  case 0x22: // page down
  {
    const int lines = std::max(1, viewHeight() / std::max(int(format->getLineHeight()), 1));
    key == 0x21 ? editCursorUp(lines) : editCursorDown(lines);
    break;
  }
  case 0x23: // end
    setCaretPosition(ctrl ? length : lineEnd(caret));
    break;
  case 0x24: // home
    setCaretPosition(ctrl ? 0 : lineStart(caret));
    break;
  case Window::VK_LEFT:
    // setCaretPosition is not used here because it would jump forward over a pair, and the caret
    // could never pass it to the left.
    caret = clampRange(caret - 1, 0, length);
    if (caret > 0 && isLowSurrogate(text[caret]))
      --caret;
    break;
  case Window::VK_RIGHT:
    setCaretPosition(caret + 1);
    break;
  case Window::VK_UP:
    editCursorUp(1);
    break;
  case Window::VK_DOWN:
    editCursorDown(1);
    break;
  case 0x2D: // insert
    if (ctrl || shift) {
      Window::ProgramWindow::discardCharMessages();
      // Ctrl+Insert copies and Shift+Insert pastes, by way of the codes procChar receives for
      // Ctrl+C and Ctrl+V.
      return procChar(ctrl ? 3 : 22);
    }
    return false;
  case Window::VK_DELETE:
    // keys that the system turns into no character: what the key typed is dropped
    Window::ProgramWindow::discardCharMessages();
    if (shift && !ctrl)
      return procChar(hasSelection() ? 24 : 8);
    // procChar checks Ctrl again for code 127 and then erases to the end of the line.
    return procChar(127);
  default:
    return false;
  }
  Window::ProgramWindow::discardCharMessages();
  // With Shift the anchor stays and the selection stretches to the new caret; without it the
  // selection collapses there.
  if (shift)
    spanSelection();
  else {
    anchor = caret;
    selectionStart = selectionEnd = caret;
  }
  caretMoved();
  return true;
}

// Control codes arrive as units below 32, and 127 stands for the Delete key. Branches that leave
// the switch end in commitEdit, so onChange runs even when the filter refused the character; the
// branches that return skip it.
bool EditControl::procChar(int unit)
{
  // a character typed (a return as a line feed), when the filter takes it
  auto typed = [this](int u) {
    eraseSelection();
    const QString c(QChar(char16_t(u == 13 ? '\n' : u)));
    if (accepts(c)) {
      text.insert(caret, c);
      ++caret;
    }
    updateText();
  };
  if (unit == 127) {
    if (hasSelection())
      eraseSelection();
    else if (mouse && mouse->keyState(Window::VK_CONTROL))
      eraseText(caret, lineEnd(caret));
    else
      deleteForward();
  } else if (unit >= 32) {
    typed(unit);
  } else {
    // The copy is made before the switch because cutting, code 24, erases the selection there.
    // Code 3 ends in the default branch and so keeps its selection.
    if (hasSelection() && (unit == 3 || unit == 24))
      System::Clipboard::setText(selectedText().toStdWString());
    switch (unit) {
    // Returns early, since commitEdit would collapse the new selection at once.
    case 1: // select all
      selectionStart = 0;
      selectionEnd = int(text.size());
      updateScroll();
      procPaint();
      if (mouse)
        mouse->requestedCursor = Window::MouseCursor::Hidden;
      return true;
    case 8:
      if (hasSelection())
        eraseSelection();
      else
        deleteBackward();
      break;
    case 9:
      if (focusGroup)
        return tabToGroup();
      typed(unit);
      break;
    case 13:
      typed(unit);
      break;
    case 22: {
      std::wstring clip;
      // The selection is erased only after the clipboard delivered text, so a failed paste deletes
      // nothing.
      if (System::Clipboard::getText(clip)) {
        eraseSelection();
        insertText(QString::fromStdWString(clip));
      }
      break;
    }
    case 24:
      eraseSelection();
      break;
    default:
      return true; // ignored, copy included
    }
  }
  commitEdit();
  return true;
}

bool EditControl::tabToGroup()
{
  const auto& group = *focusGroup;
  const auto self = std::find(group.begin(), group.end(), static_cast<EditFocusGroup*>(this));
  if (group.size() < 2 || self == group.end())
    return false;
  const int n = int(group.size()), i = int(self - group.begin());
  const int d = mouse && mouse->keyState(Window::VK_SHIFT) ? -1 : 1;
  for (int k = 1; k < n; ++k) {
    // The double remainder keeps the index in range when going backwards: with n 3, i 0 and d -1,
    // -1 % 3 is -1, and adding 3 gives 2. Members that cannot take the focus are passed over.
    EditFocusGroup* other = group[size_t(((i + d * k) % n + n) % n)];
    if (other->canTakeFocus()) {
      setGroupFocus(false);
      other->setGroupFocus(true);
      return true;
    }
  }
  return false;
}

void EditControl::procImeResult(const std::wstring& result)
{
  preedit_.clear();
  eraseSelection();
  insertText(QString::fromStdWString(result));
  commitEdit();
}

// The unfinished input is kept apart from text, so onChange does not run until procImeResult
// inserts the result.
void EditControl::procImePreedit(const std::wstring& preedit, int)
{
  preedit_ = QString::fromStdWString(preedit);
  procPaint();
}

void EditControl::setGroupFocus(bool on)
{
  // An editor without the focus gets no call from the dispatcher, so it runs procKillFocus itself
  // to drop its selection and stop the blink.
  if (!on) {
    if (focused)
      setFocus(false); // the dispatcher tells procKillFocus
    else
      procKillFocus(nullptr);
    return;
  }
  takeFocus(true);
  procPaint();
}

// The wheel is claimed only with a scroll bar attached and the right button only with an edit
// menu; procKillFocus gives both back.
void EditControl::takeFocus(bool wantsIme)
{
  restartCaret();
  takesWheel = scrollBar != nullptr;
  takesRightButton = editMenu;
  setFocus(true, wantsIme);
}

void EditControl::procKillFocus(Window::WindowMouse*)
{
  takesWheel = false;
  takesRightButton = false;
  anchor = caret;
  selectionStart = selectionEnd = caret;
  preedit_.clear();
  blink_.clear();
  procPaint();
}

} // namespace Control
