// The text setting window and its editor: the word list, insertions that select a tag's
// parameters, position and size tags around the selection, the tag parameter under the caret,
// dropped files, and the window following the focused text object.
#include <gtest/gtest.h>

#include "Component/LayerSetting/LayerSettingComponent.h"
#include "Component/Setting/SettingTarget.h"
#include "Component/TextSetting/EffectTextSettingComponent.h"
#include "Component/TextSetting/EffectTextSettingControl.h"
#include "Dialog/AnswerSeam.h"
#include "Edit/Layer.h"
#include "Edit/LayerEntry.h"
#include "Effect/Item/EffectItemText.h"
#include "Media/Text/FontManager.h"
#include "Menu/EditMenu.h"
#include "Setting/SettingService.h"
#include "SettingTestSupport.h"
#include "TestSupport.h"
#include "Window/StyleBrushList.h"

using namespace SettingTest;

namespace {

// A text input: the first effect named "テキスト" with one text item.
class TextInput : public Effect::EffectBase {
public:
  TextInput() : EffectBase(L"テキスト", Effect::EffectType::Input, Effect::MediaType::Video) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<TextInput>(); }
  // The three-letter starting text matters: tests select 0 to 3 to cover all of it and put the
  // caret at 3 to append.
  Effect::EffectItemText text{&items, L"テキスト", L"abc"};
};

// Shows the text window before any object exists, then puts one text object on layer 0, frames 0
// to 99. Nothing is focused yet, so a test that needs a target focuses the object itself. The
// window is a single shared instance; the destructor destroys it before the base Fixture is torn
// down.
struct TextFixture : Fixture {
  TextFixture()
  {
    panel = &Component::EffectTextSettingComponent::createInstance();
    panel->procShow(true);
    s.layout();
    object = scene().addObject(0, 0, 99);
    input = std::make_shared<TextInput>();
    object->chain.push_back(input);
    scene().updateLayers();
  }
  ~TextFixture() { Component::EffectTextSettingComponent::destroyInstance(); }
  Component::EffectTextSettingControl& editor() { return *panel->editor; }
  // Writes the selection fields directly, with no key or mouse event. Since from goes to the start
  // and to goes to the end unsorted, from must not exceed to; equal values give a bare caret.
  void select(int from, int to)
  {
    editor().selectionStart = editor().anchor = from;
    editor().selectionEnd = editor().caret = to;
  }
  Component::EffectTextSettingComponent* panel;
  std::shared_ptr<Edit::Object> object;
  std::shared_ptr<TextInput> input;
};

} // namespace

TEST(TextEditor, WordListLines)
{
  // Five lines give two words: the comment, the line without a bar and the blank line are dropped.
  // Both CRLF and LF end a line. A backslash followed by n inside a field becomes a line break,
  // and a fourth field does not leak into the text after.
  const auto words = Component::EffectTextSettingControl::parseWordList(
      "; comment\r\n挨拶|こんにちは\\nさようなら\r\nno bar line\n\n色|<#ff0000>|<#>|extra\n");
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].name, L"挨拶");
  EXPECT_EQ(words[0].text, L"こんにちは\nさようなら");
  EXPECT_EQ(words[0].after, L"");
  EXPECT_EQ(words[1].text, L"<#ff0000>");
  EXPECT_EQ(words[1].after, L"<#>");
}

TEST(TextEditor, TagsAroundTheSelection)
{
  TextFixture f;
  f.edit->setFocusObject(f.object);
  ASSERT_TRUE(f.editor().hasTarget());
  EXPECT_EQ(f.editor().text, QStringLiteral("abc"));
  // a word with a text after wraps the selection and selects the tag's parameters
  f.select(0, 3);
  f.editor().insertWord(QStringLiteral("<#ff0000>"), QStringLiteral("<#>"));
  EXPECT_EQ(f.editor().text, QStringLiteral("<#ff0000>abc<#>"));
  // Characters 2 to 8 of the new text, so typing at once replaces the colour. The next check shows
  // that the edit has already reached the item.
  EXPECT_EQ(f.editor().selectedText(), QStringLiteral("ff0000"));
  EXPECT_EQ(f.input->text.text, L"<#ff0000>abc<#>");
  // position tags accumulate in one pair; a size pair goes inside it
  f.input->text.text = L"abc";
  // The item was changed behind the editor's back; without a reload the editor would still hold
  // the tagged text.
  f.editor().loadText();
  f.select(0, 3);
  f.editor().applyOffsetTag(L'p', 1, 0);
  // The second call finds the first call's pair directly around the selection and adds to it: 1 +
  // 1 gives p+2 in front, and the closing tag carries the negated offset, p-2, so text after it
  // returns to its place.
  f.editor().applyOffsetTag(L'p', 1, 0);
  EXPECT_EQ(f.editor().text, QStringLiteral("<p+2,+0>abc<p-2,+0>"));
  EXPECT_EQ(f.editor().selectedText(), QStringLiteral("abc"));
  f.editor().applyOffsetTag(L's', 1, 0);
  EXPECT_EQ(f.editor().text, QStringLiteral("<p+2,+0><s+1>abc<s-1><p-2,+0>"));
  EXPECT_EQ(f.editor().selectedText(), QStringLiteral("abc"));
  f.editor().applyOffsetTag(L'p', -3, 0); // the pair around is not right at the selection: a new one
  EXPECT_EQ(f.editor().text, QStringLiteral("<p+2,+0><s+1><p-3,+0>abc<p+3,+0><s-1><p-2,+0>"));
}

TEST(TextEditor, TagParameterUnderTheCaret)
{
  TextFixture f;
  f.edit->setFocusObject(f.object);
  struct Case {
    const wchar_t* text;
    int caret;
    wchar_t letter;
    const wchar_t* selected;
  };
  // In the first text the parameters cover characters 2 to 7 and 9 to 14, so caret 11 picks the
  // second colour and caret 3 the first. For @ only the font name counts: caret 8 stands after the
  // 1 and gives nothing. For s the font is the second parameter.
  const Case cases[] = {
      {L"<#ff0000,0000ff>", 11, L'#', L"0000ff"},
      {L"<#ff0000,0000ff>", 3, L'#', L"ff0000"},
      {L"<r100>", 1, 0, L""},
      {L"<@Sans,1>", 3, L'@', L"Sans"},
      {L"<@Sans,1>", 8, 0, L""},
      {L"<s40,Sans>", 6, L's', L"Sans"},
      {L"x<#ff>\ny", 0, 0, L""},
  };
  for (const Case& c : cases) {
    f.editor().text = QString::fromStdWString(c.text);
    f.select(c.caret, c.caret);
    EXPECT_EQ(f.editor().selectTagParameter(), c.letter) << c.text << " " << c.caret;
    // Letter 0 means no parameter was found, so the selection is left unchecked for those rows.
    if (c.letter)
      EXPECT_EQ(f.editor().selectedText().toStdWString(), c.selected) << c.text;
  }
}

TEST(TextEditor, DroppedTextFilesOnly)
{
  TextFixture f;
  f.edit->setFocusObject(f.object);
  const auto dir = TestSupport::makeTempDir("tavrin2-text");
  // The upper-case extension checks that the file type is matched without regard to case.
  const auto file = dir / "memo.TXT";
  TestSupport::writeFile(file, "メモ");
  f.select(3, 3);
  Window::DropRecord record;
  record.files = {QString::fromStdString(file.string()).toStdWString()};
  EXPECT_TRUE(f.editor().procDrop(0, 0, record));
  EXPECT_EQ(f.input->text.text, L"abcメモ");
  record.files = {L"/nowhere/memo.png"};
  EXPECT_FALSE(f.editor().procDragOver(0, 0, record));
  // Answers message boxes during the failing drop below. A missing .txt passes as a type but
  // cannot be read, so the drop returns false and the text stays as it was.
  Dialog::AnswerSeam seam;
  record.files = {L"/nowhere/memo.txt"};
  EXPECT_FALSE(f.editor().procDrop(0, 0, record));
  EXPECT_EQ(f.input->text.text, L"abcメモ");
}

TEST(TextEditor, ColourAndFontMenusFillTheTagParameter)
{
  TextFixture f;
  f.edit->setFocusObject(f.object);
  // Puts the caret into the given text, presses Ctrl+Space and picks a menu entry by name; returns
  // the entries that were checked. The chooser must exist before the key press, because the menu
  // opens while the key is handled.
  auto ctrlSpace = [&](const wchar_t* text, int caret, const std::wstring& pick) {
    f.editor().text = QString::fromStdWString(text);
    f.select(caret, caret);
    f.editor().setFocus(true);
    PopupChoice chooser(pick);
    WindowTest::key(f.win(), Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
    EXPECT_EQ(chooser.shown, 1);
    return chooser.checked;
  };
  ctrlSpace(L"<#ff0000,0000ff>", 11, L"green");
  EXPECT_EQ(f.input->text.text, L"<#ff0000,00ff00>");

  const auto fonts = Media::FontManager::Get().getFontList();
  // Skips only the font half; the colour check above has already run.
  if (fonts.empty())
    GTEST_SKIP() << "no fonts installed";
  const std::wstring font = fonts.back()->name;
  const auto checked = ctrlSpace(L"<s40,Sans>", 6, font);
  EXPECT_EQ(f.input->text.text, L"<s40," + font + L">");
  // the configured default font is the checked one
  const std::wstring family = Setting::SettingService::getDefaultFontFamily();
  EXPECT_EQ(checked, Media::FontManager::Get().findFont(family) ? std::vector<std::wstring>{family}
                                                                : std::vector<std::wstring>{});
}

TEST(TextWindow, EditMenuEntryStartsEditingTheOneTextTarget)
{
  TextFixture f;
  auto image = f.add(L"画像ファイル", 1);
  Menu::EditMenu::acquire();
  QAction* entry = nullptr;
  for (QAction* a : f.s.service->menu->menus[Window::WindowMenuManager::Edit]->menu->actions())
    if (a->text().startsWith(QStringLiteral("オブジェクトのテキストを編集")))
      entry = a;
  ASSERT_NE(entry, nullptr);
  f.edit->setFocusObject(image);
  f.s.service->menu->refresh();
  EXPECT_FALSE(entry->isEnabled());
  // Hidden first, so that triggering the entry has to show the window as well as focus the editor.
  f.panel->procShow(false);
  f.edit->setFocusObject(f.object);
  f.s.service->menu->refresh();
  EXPECT_TRUE(entry->isEnabled());
  entry->trigger();
  EXPECT_FALSE(f.panel->isHidden());
  EXPECT_TRUE(f.editor().hasTarget());
  EXPECT_TRUE(f.editor().focused);
  Menu::EditMenu::release();
}

TEST(TextWindow, FollowsTheFocusedTextObjectAndClearsOnOthers)
{
  TextFixture f;
  auto image = f.add(L"画像ファイル", 1);
  f.edit->setFocusObject(f.object);
  EXPECT_TRUE(f.editor().hasTarget());
  EXPECT_TRUE(f.editor().enabled);
  f.edit->setFocusObject(image);
  EXPECT_FALSE(f.editor().hasTarget());
  EXPECT_FALSE(f.editor().enabled);
  EXPECT_TRUE(f.editor().text.isEmpty());
  // hidden with the option on: a focused text object shows the window
  f.panel->procShow(false);
  // Set while the window is hidden and the image is focused, so the next focus change is what
  // shows it.
  f.panel->ShowWindowFocusTextObject = 1;
  f.edit->setFocusObject(f.object);
  EXPECT_FALSE(f.panel->isHidden());
  EXPECT_TRUE(f.editor().hasTarget());
}

TEST(SettingTargets, TitlesAndTheTextItem)
{
  TextFixture f;
  const auto text = Component::getTextItem(f.object);
  ASSERT_TRUE(text);
  EXPECT_EQ(Component::targetTitle(*f.object, *f.input, *text.item, false), L"テキスト [テキスト]");
  EXPECT_EQ(Component::targetTitle(*f.object, *f.input, *text.item, true), L"テキスト [テキスト] (複数)");
  // an output is named by the object's input
  auto image = f.add(L"画像ファイル", 1);
  auto* x = image->chain[1]->findItem(L"X");
  EXPECT_EQ(Component::targetTitle(*image, *image->chain[1], *x, false), L"画像ファイル [X]");
  auto* y = image->chain[1]->findItem(L"Y");
  // The linked items are listed from the one asked for and wrap round, hence Y, Z, X.
  EXPECT_EQ(Component::timeCurveTitle(*image, *image->chain[1], *y), L"画像ファイル [Y,Z,X]");
  EXPECT_FALSE(Component::getTextItem(image));
}

TEST(LayerWindow, SlideIsOneStepAndTheEmptyLayerIsNeverWritten)
{
  Fixture f;
  f.scene().cursorLayer = 5; // a layer without an entry
  auto& panel = Component::LayerSettingComponent::createInstance();
  panel.procShow(true);
  f.s.layout();
  ASSERT_LT(f.scene().getLayerCount(), 6);
  // With no entry of its own, the layer is shown through the shared empty entry. Writing to that
  // would change what every layer without an entry shows, so an edit must create the entry first.
  EXPECT_EQ(panel.target, Edit::LayerEntry::empty().settings());
  // a typed value: the layer gets its entry, one step of its own
  const size_t before = f.undoSteps();
  // The value is set and the handler called by hand, without a begin or end, as for typed input.
  // 12.4 is stored as the whole number 12.
  auto& x = *panel.sliders[Component::LayerSettingComponent::X];
  x.setValue(12.4);
  x.onChange(&x);
  EXPECT_EQ(Edit::LayerEntry::empty().settings()->x, 0);
  ASSERT_EQ(f.scene().getLayerCount(), 6);
  EXPECT_EQ(f.scene().getLayerEntry(5).settings()->x, 12);
  EXPECT_EQ(f.undoSteps(), before + 1);
  // a slide: begin, changes, end make one step
  auto& volume = *panel.sliders[Component::LayerSettingComponent::Volume];
  volume.onBeginChange(&volume);
  for (double v : {90.0, 80.5}) {
    volume.setValue(v);
    volume.onChange(&volume);
  }
  volume.onEndChange(&volume);
  EXPECT_FLOAT_EQ(f.scene().getLayerEntry(5).settings()->volume, 80.5f);
  EXPECT_EQ(f.undoSteps(), before + 2);
  // One undo takes back the whole slide, to 100 and not to the intermediate 90, and leaves the
  // earlier x edit alone.
  Undo::UndoService::Get()->undo();
  EXPECT_FLOAT_EQ(f.scene().getLayerEntry(5).settings()->volume, 100.0f);
  EXPECT_EQ(f.scene().getLayerEntry(5).settings()->x, 12);
  Component::LayerSettingComponent::destroyInstance();
}

TEST(LayerWindow, TitleShowsTheTargetLayersNameInTheTextColour)
{
  Fixture f;
  f.add(L"図形", 1);
  f.scene().cursorLayer = 1;
  auto& panel = Component::LayerSettingComponent::createInstance();
  panel.procShow(true);
  f.s.layout();
  EXPECT_EQ(panel.title->text->text, L"Layer2");
  // Compares addresses: the title must point at the style's own text brush, not at a copy of the
  // same colour.
  EXPECT_EQ(panel.title->text->textBrush, &panel.title->brushes->get(Window::StyleBrushList::Text));
  // the panel's own title stays for the title bar's menu and translation
  EXPECT_EQ(panel.title->title, L"レイヤー設定");
  Component::LayerSettingComponent::destroyInstance();
}
