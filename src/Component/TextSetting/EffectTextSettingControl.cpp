/*
 * Edits the text of one bound text item and writes changes straight into it. setTarget and
 * loadText bring the item's text into the editor; typed changes go back through onChange and edits
 * made in code through textChanged, and both end in applyText, which puts the write inside an
 * update section with an undo step. Keys arrive through onKey and open the word, colour or font
 * menu, change offset tags around the selection, or undo. Without a target item the editor is
 * disabled, and applyText and key return early.
 */
#include "Component/TextSetting/EffectTextSettingControl.h"

#include <regex>

#include "Component/Setting/EffectItemTextControls.h"
#include "Dialog/MessageBox.h"
#include "Dialog/ToolTip.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/UpdateSection.h"
#include "Effect/EffectBase.h"
#include "Effect/Item/EffectItemText.h"
#include "Effect/Preset/PresetColorDefine.h"
#include "Media/Draw/Color.h"
#include "Media/Text/FontDefine.h"
#include "Menu/MenuDefineBase.h"
#include "Setting/SettingService.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "Undo/UndoService.h"
#include "Window/Message.h"
#include "Window/PopupMenu.h"
#include "Window/ProgramWindow.h"
#include "Window/Shortcut.h"
#include "Window/WindowMouseService.h"

namespace Component {
namespace {

// Tells insertWord whether a snippet starts with a known tag letter and ends with the closing
// bracket, as "<s40>" does. The dot of the pattern does not match a line break, so a snippet of
// several lines is no tag.
bool isWholeTag(const QString& text)
{
  static const std::wregex tag(L"^<[#@srwcp?].*>$");
  return std::regex_match(text.toStdWString(), tag);
}

bool isControl(QChar c) { return c.unicode() < 0x20; }

// Changes a signed parameter by an amount; one without a sign or not a number stays.
QString shifted(const QString& parameter, int amount)
{
  // A sign marks a relative value: "+5" with -7 becomes "-2", while "40" or a font name comes back
  // unchanged.
  if (parameter.isEmpty() || (parameter[0] != u'+' && parameter[0] != u'-'))
    return parameter;
  bool ok = false;
  const int value = parameter.toInt(&ok);
  if (!ok)
    return parameter;
  const int v = value + amount;
  // Zero is written as "+0", since without the sign the next call would take the value for an
  // absolute one and leave it.
  return v < 0 ? QString::number(v) : QStringLiteral("+") + QString::number(v);
}

// The tag "<L...>" with its parameters changed; dy only for position tags.
QString shiftedTag(const QString& tag, int dx, int dy)
{
  // The tag must start with the bracket and its letter and end with the closing bracket.
  // "<p+0,+0>" has 8 characters, so 5 are taken from index 2 and split into "+0" and "+0"; further
  // parameters are joined back as they were.
  QStringList parts = tag.mid(2, tag.size() - 3).split(u',');
  if (!parts.isEmpty())
    parts[0] = shifted(parts[0], dx);
  if (tag[1] == u'p' && parts.size() >= 2)
    parts[1] = shifted(parts[1], dy);
  return tag.left(2) + parts.join(u',') + QStringLiteral(">");
}

} // namespace

EffectTextSettingControl::EffectTextSettingControl(Window::WindowControl* parent, int x, int w)
    : EditControl(parent, x, w)
{
  // Matches one character outside U+FE00 to U+FE0F, the Unicode variation selectors.
  filter = L"[^\\uFE00-\\uFE0F]";
  takesFileDrop = true;
  enabled = false;
  onChange = [this](Control::EditControl*) { applyText(); };
  onKey = [this](int k) { return key(k); };
}

EffectTextSettingControl::~EffectTextSettingControl() = default;

std::vector<EffectTextSettingControl::Word> EffectTextSettingControl::parseWordList(const std::string& utf8)
{
  std::vector<Word> words;
  const std::wstring all = System::utf8ToWide(utf8);
  size_t at = 0;
  // Turns the two characters backslash and n into a line break. The bar has no such escape, so a
  // field cannot contain one.
  auto lineBreaks = [](std::wstring s) {
    for (size_t p = s.find(L"\\n"); p != std::wstring::npos; p = s.find(L"\\n", p + 1))
      s.replace(p, 2, L"\n");
    return s;
  };
  // The position ends one past the size, so a last line without a line break is still read, and
  // empty input ends after one round.
  while (at <= all.size()) {
    size_t end = all.find(L'\n', at);
    if (end == std::wstring::npos)
      end = all.size();
    std::wstring line = all.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n'))
      line.pop_back();
    if (line.empty() || line[0] == L';')
      continue;
    std::vector<std::wstring> fields;
    size_t from = 0;
    for (size_t bar = line.find(L'|'); bar != std::wstring::npos; bar = line.find(L'|', from)) {
      fields.push_back(line.substr(from, bar - from));
      from = bar + 1;
    }
    fields.push_back(line.substr(from));
    // A line without a bar is dropped and fields after the third are ignored. "a|<s40>|<s>" gives
    // the name "a", the text "<s40>" and the after text "<s>".
    if (fields.size() < 2)
      continue;
    words.push_back({fields[0], lineBreaks(fields[1]), fields.size() >= 3 ? lineBreaks(fields[2]) : L""});
  }
  return words;
}

const std::vector<EffectTextSettingControl::Word>& EffectTextSettingControl::wordList()
{
  if (wordsLoaded_)
    return words_;
  // Set before the read, so a list that was not found is not searched for again.
  wordsLoaded_ = true;
  for (const wchar_t* folder : {L"%Default%/", L"%AppInstall%/"}) {
    std::wstring path = std::wstring(folder) + L"default.word";
    System::FileName::expandVariable(path);
    std::string bytes;
    if (System::File::readBytes(path, bytes)) {
      words_ = parseWordList(bytes);
      // The first readable file wins, even one without words; the two folders are not merged.
      break;
    }
  }
  return words_;
}

// Naming the same object, effect and item again changes nothing, so the caret, the scroll position
// and a running burst of typing survive. applyText is not called, as the text has just come from
// the item.
void EffectTextSettingControl::setTarget(const SettingTarget<Effect::EffectItemText>& t)
{
  if (t.object == target.object && t.effect == target.effect && t.item == target.item)
    return;
  target = t;
  // Typing in the new item must not join the burst of the old one.
  burst_.end();
  text = QString::fromStdWString(t.item ? t.item->text : std::wstring());
  caret = anchor = selectionStart = selectionEnd = 0;
  scrollX = scrollY = 0;
  updateText();
  updateScroll();
  enabled = t.item != nullptr;
  procPaint();
}

bool EffectTextSettingControl::clearTarget()
{
  if (!target.item)
    return false;
  target = {};
  burst_.end();
  text.clear();
  caret = anchor = selectionStart = selectionEnd = 0;
  updateText();
  enabled = false;
  procPaint();
  return true;
}

// Does nothing when the item already holds the editor's text, as it does right after applyText.
void EffectTextSettingControl::loadText()
{
  if (!target.item)
    return;
  const QString now = QString::fromStdWString(target.item->text);
  if (now == text)
    return;
  text = now;
  updateText();
  updateScroll();
  procPaint();
}

void EffectTextSettingControl::applyText()
{
  Edit::EditService* edit = Edit::EditService::Get();
  if (!target.item || !edit)
    return;
  // The burst sees the item with the old text here and with the new text after the section has
  // closed.
  burst_.beforeChange(*target.item);
  {
    Edit::UpdateSection section(*edit);
    section.notifyObjectEdited = true;
    section.refreshTimeSetting = true;
    section.editedObject = target.object;
    section.beginUndoStep();
    // The effect is pushed while its item still holds the old text; pushed after the assignment,
    // the step would have nothing to go back to.
    if (Undo::UndoService* undo = edit->getUndoService())
      undo->pushEffectUpdate(target.effect);
    target.item->text = text.toStdWString();
    Effect::EffectBase::notifyItemChange(&section, target.object.get(), target.effect, *target.item);
  }
  burst_.afterChange(target.effect, *target.item);
}

// Ends the edits made in code, which must refresh the view themselves. Callers set the text, the
// caret and the selection first, because the scroll and input method positions are updated from
// here.
void EffectTextSettingControl::textChanged()
{
  updateText();
  restartCaret();
  updateScroll();
  updateImePosition();
  procPaint();
  applyText();
}

// With "bc" selected in "abcd", the text "<s40>" and the after text "<s>" give "a<s40>bc<s>d".
// Without a selection the after text is left out.
void EffectTextSettingControl::insertWord(const QString& t, const QString& after)
{
  int start;
  if (hasSelection()) {
    start = selectionStart;
    // The rear text goes in first, while selectionEnd is still right; inserting at the start would
    // shift it.
    if (!after.isEmpty())
      text.insert(selectionEnd, after);
    text.insert(start, t);
  } else {
    start = caret;
    text.insert(start, t);
  }
  if (isWholeTag(t)) {
    // Skips the bracket and the letter, and stops before the closing bracket: for "<s40>" at 1 the
    // range 3 to 5 holds "40", ready to be typed over.
    selectionStart = start + 2;
    selectionEnd = start + int(t.size()) - 1;
  } else {
    selectionStart = start;
    selectionEnd = start + int(t.size());
  }
  anchor = selectionStart;
  caret = selectionEnd;
  textChanged();
}

// With "b" selected in "abc", the letter p and dx 1 give "a<p+1,+0>b<p-1,+0>c". The closing tag
// takes the opposite amounts, so the text behind it keeps its place. "b" stays selected, so the
// next call finds both tags and makes them +2 and -2.
void EffectTextSettingControl::applyOffsetTag(wchar_t letter, int dx, int dy)
{
  if (!hasSelection())
    return;
  const QString tag = letter == L'p' ? QStringLiteral("<p+0,+0>") : QStringLiteral("<s+0>");
  const QString head = QStringLiteral("<") + QChar(letter);
  int start = selectionStart, end = selectionEnd;
  // the opening tag: one with the letter ending right before the selection
  int open = -1;
  if (start > 0 && text[start - 1] == u'>') {
    const int o = text.lastIndexOf(u'<', start - 1);
    if (o >= 0 && text.mid(o, 2) == head && text.indexOf(u'>', o) == start - 1)
      open = o;
  }
  if (open < 0) {
    text.insert(start, tag);
    open = start;
    start += int(tag.size());
    end += int(tag.size());
  }
  // the closing tag: one with the letter starting right at the end
  if (!(text.mid(end, 2) == head && text.indexOf(u'>', end) > end))
    text.insert(end, tag);
  // A tag stands at end by now, found or inserted, so the search succeeds. It is changed before
  // the opening tag because it lies further back and leaves open and start valid.
  const int closeEnd = text.indexOf(u'>', end);
  const QString closing = shiftedTag(text.mid(end, closeEnd - end + 1), -dx, -dy);
  text.replace(end, closeEnd - end + 1, closing);
  const QString opening = shiftedTag(text.mid(open, start - open), dx, dy);
  // From "+9" to "+10" the opening tag grows by one character, and the selection moves along with
  // it.
  const int delta = int(opening.size()) - (start - open);
  text.replace(open, start - open, opening);
  selectionStart = start + delta;
  selectionEnd = end + delta;
  anchor = selectionStart;
  caret = selectionEnd;
  textChanged();
}

// Searches both ways from the caret for the brackets and gives up at a bracket of the wrong kind
// or a control character, so a tag cannot span lines. When 0 is returned, the caret and the
// selection are untouched.
wchar_t EffectTextSettingControl::selectTagParameter()
{
  if (caret >= int(text.size()) || text[caret] == u'<')
    return 0;
  int open = -1;
  for (int i = caret - 1; i >= 0; --i) {
    const QChar c = text[i];
    if (c == u'<') {
      open = i;
      break;
    }
    if (c == u'>' || isControl(c))
      return 0;
  }
  int close = -1;
  for (int i = caret; i < int(text.size()); ++i) {
    const QChar c = text[i];
    if (c == u'>') {
      close = i;
      break;
    }
    if (c == u'<' || isControl(c))
      return 0;
  }
  if (open < 0 || close < 0 || open + 1 >= close)
    return 0;
  const wchar_t letter = wchar_t(text[open + 1].unicode());
  const int first = open + 2;
  // Commas before the caret give the parameter's index. In "<s40,Arial>" with the caret at 7 there
  // is one, so the range 5 to 10, "Arial", gets selected and 's' is returned.
  const int commas = caret <= first ? 0 : int(text.mid(first, caret - first).count(u','));
  const bool fits =
      (letter == L'#' && commas <= 1) || (letter == L'@' && commas == 0) || (letter == L's' && commas == 1);
  if (!fits)
    return 0;
  int from = first;
  for (int k = 0; k < commas; ++k)
    from = int(text.indexOf(u',', from)) + 1;
  int to = int(text.indexOf(u',', from));
  // A comma behind the closing bracket belongs to the later text, so the parameter ends at the
  // bracket.
  if (to < 0 || to > close)
    to = close;
  selectionStart = anchor = from;
  selectionEnd = caret = to;
  return letter;
}

// The new text stays selected, so another replacement can follow at once.
void EffectTextSettingControl::replaceSelection(const QString& t)
{
  if (!hasSelection())
    return;
  text.replace(selectionStart, selectionEnd - selectionStart, t);
  selectionEnd = selectionStart + int(t.size());
  anchor = selectionStart;
  caret = selectionEnd;
  textChanged();
}

void EffectTextSettingControl::showWordMenu()
{
  Window::PopupMenu menu;
  for (const Word& w : wordList()) {
    const QString t = QString::fromStdWString(w.text), a = QString::fromStdWString(w.after);
    menu.insertItem(w.name + L"\t" + w.text, [this, t, a] { insertWord(t, a); });
  }
  menu.show();
}

void EffectTextSettingControl::showColorMenu()
{
  // selectTagParameter changed the selection without drawing it; it is brought into view before
  // the menu opens.
  updateScroll();
  procPaint();
  Window::PopupMenu menu;
  Menu::MenuDefineBase::insertPresetColorMenu(menu, [this](Effect::PresetColorDefine* preset) {
    replaceSelection(QString::fromStdString(Media::colorToRGB8(preset->color).toString()));
  });
  menu.show();
}

void EffectTextSettingControl::showFontMenu()
{
  updateScroll();
  procPaint();
  Window::PopupMenu menu;
  Menu::MenuDefineBase::insertFontMenu(
      menu, [this](const Media::FontDefine* font) { replaceSelection(QString::fromStdWString(font->name)); },
      Setting::SettingService::getDefaultFontFamily());
  menu.show();
}

// Returns whether the key was used. With Ctrl, 0x25 to 0x28 shift the position tags by one and
// 0x6B and 0x6D the size tags; these count as used even when applyOffsetTag finds no selection.
bool EffectTextSettingControl::key(int k)
{
  if (!target.item)
    return false;
  const bool ctrl = mouse && mouse->keyState(Window::VK_CONTROL);
  if (ctrl && k == 0x20) {
    // A space still waiting as a character message would otherwise get into the text, or replace
    // the selected parameter.
    Window::ProgramWindow::discardCharMessages();
    const int keepCaret = caret, keepAnchor = anchor, keepStart = selectionStart, keepEnd = selectionEnd;
    const wchar_t letter = selectTagParameter();
    if (letter == L'#') {
      showColorMenu();
      return true;
    }
    if (letter == L'@' || letter == L's') {
      showFontMenu();
      return true;
    }
    caret = keepCaret;
    anchor = keepAnchor;
    selectionStart = keepStart;
    selectionEnd = keepEnd;
    showWordMenu();
    return true;
  }
  if (ctrl) {
    switch (k) {
    case 0x25:
      applyOffsetTag(L'p', -1, 0);
      return true;
    case 0x26:
      applyOffsetTag(L'p', 0, -1);
      return true;
    case 0x27:
      applyOffsetTag(L'p', 1, 0);
      return true;
    case 0x28:
      applyOffsetTag(L'p', 0, 1);
      return true;
    case 0x6B:
      applyOffsetTag(L's', 1, 0);
      return true;
    case 0x6D:
      applyOffsetTag(L's', -1, 0);
      return true;
    default:
      break;
    }
  }
  if (!handleTextUndoKey(k, target.item))
    return false;
  // The item's text has changed behind the editor: the burst is closed so that later typing starts
  // afresh, and the text is read back.
  burst_.end();
  loadText();
  return true;
}

bool EffectTextSettingControl::procDragOver(int, int, Window::DropRecord& record)
{
  if (!target.item || record.files.empty() || System::FileName::getExtension(record.files.front()) != L"txt")
    return false;
  Dialog::showToolTipAtCursor(L"テキストを追加", -1);
  return true;
}

// Checks again what procDragOver checked, looking at the first file alone. The text goes to the
// caret or replaces the selection; the drop position is not used.
bool EffectTextSettingControl::procDrop(int, int, Window::DropRecord& record)
{
  if (!target.item || record.files.empty() || System::FileName::getExtension(record.files.front()) != L"txt")
    return false;
  std::wstring content;
  // Read before the editor's text is touched, so a failed read leaves the selection in place.
  if (!System::File::read(record.files.front(), content)) {
    Dialog::postError(L"ファイルの読み込みに失敗しました");
    return false;
  }
  const QString t = QString::fromStdWString(content);
  if (hasSelection()) {
    text.remove(selectionStart, selectionEnd - selectionStart);
    caret = selectionStart;
  }
  text.insert(caret, t);
  caret += int(t.size());
  anchor = selectionStart = selectionEnd = caret;
  textChanged();
  return true;
}

} // namespace Component
