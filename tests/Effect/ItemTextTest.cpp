// Text forms of the colour, text, data, YUV, select, file and figure items, with the old forms
// of legacy object files.
#include "RegistryFixture.h"
#include "TestSupport.h"

#include "Edit/EditService.h"
#include "Edit/Scene.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemData.h"
#include "Effect/Item/EffectItemFile.h"
#include "Effect/Item/EffectItemMediaFile.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Item/EffectItemText.h"
#include "Effect/Item/EffectItemYUV.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Resource/FigureResource.h"

// One item goes through all the forms in turn, so every expectation also depends on the value left
// by the step before it.
TEST(ItemText, ColourForms)
{
  Effect::ItemList list;
  Effect::EffectItemColor color(&list, L"色", 255, 255, 255);
  EXPECT_EQ(color.toString(), "ffffff");
  struct Case {
    const char* text;
    const char* written; // after reading
  } cases[] = {
      {"FF8000", "ff8000"}, {" 0a0b0c ", "0a0b0c"}, {"", ""},
      {"12345", ""}, // wrong length: nothing is set (stays none)
      {"123456", "123456"}, {"12345g", "123456"},   {"1234567", "123456"},
  };
  // The order of the rows matters: a rejected text shows the colour of the row before. "12345"
  // follows the empty text and stays empty, while "12345g" and "1234567" both leave 123456
  // standing.
  for (const Case& c : cases) {
    color.fromString(c.text);
    EXPECT_EQ(color.toString(), c.written) << c.text;
  }
  // Searching backwards from position 0 can only match at the start, so this checks the beginning
  // of the message and leaves the rest open.
  EXPECT_EQ(TestSupport::exceptionText([&] { color.fromString("   "); }).rfind("RGB argument is invalid.", 0), 0u);
  color.fromNumberText("16744448"); // 0xff8000
  EXPECT_EQ(color.toString(), "ff8000");
  // Text that is not a decimal number is still taken as six hex digits.
  color.fromNumberText("abcdef");
  EXPECT_EQ(color.toString(), "abcdef");

  // Legacy forms: "no_" keys clear the colour, "color_yc" keys hold YCbCr.
  color.fromLegacyParameter("1", L"no_color", L"x", false);
  EXPECT_EQ(color.toString(), "");
  // A "0" under a "no_" key does not bring a colour back: the item was cleared just before and
  // stays so.
  color.fromLegacyParameter("0", L"no_color", L"x", false);
  EXPECT_EQ(color.none, 1);
  // Y = 4096, Cb = Cr = 0 is white; Y = 0 with Cr = 0x0800 is a strong red.
  color.fromLegacyParameter("001000000000", L"color_yc", L"x", false);
  EXPECT_EQ(color.toString(), "ffffff");
  // Each four digits are one 16-bit value, low byte first, in the order Y, Cb, Cr. The last group
  // 0008 is thus 0x0800 = 2048, and 179 is b3 in hex.
  color.fromLegacyParameter("000000000008", L"color_yc", L"x", false);
  EXPECT_EQ(color.toString(), "b30000");                       // round(1.402 * 2048 * 255 / 4096) = 179
  color.fromLegacyParameter("00f0", L"color_yc", L"x", false); // wrong length: unchanged
  EXPECT_EQ(color.toString(), "b30000");
  // 65280 is 0x00ff00: a single decimal number with red in the high byte and blue in the low one.
  color.fromLegacyParameter("65280", L"color", L"x", true);
  EXPECT_EQ(color.toString(), "00ff00");
}

TEST(ItemText, TextEscapesRoundTrip)
{
  Effect::ItemList list;
  Effect::EffectItemText text(&list, L"テキスト", L"a\\b\r\n二行目\rc\nd");
  // A backslash is doubled, and CR LF, a lone CR and a lone LF are each written as one "\n"
  // escape. Reading back therefore gives LF for all three, not the original line breaks.
  EXPECT_EQ(text.toString(), "a\\\\b\\n二行目\\nc\\nd");
  Effect::EffectItemText back(&list, L"t", L"");
  back.fromString(text.toString());
  EXPECT_EQ(back.text, L"a\\b\n二行目\nc\nd");
  struct Case {
    const char* in;
    const wchar_t* out;
  } cases[] = {{"\\x", L"\\x"}, {"end\\", L"end\\"}, {"\\\\n", L"\\n"}, {"\\\\\\n", L"\\\n"}};
  // Unknown escapes and a backslash at the end are kept as they are. Pairs are taken from left to
  // right: in the third case the two backslashes make one and the n stays a letter, while in the
  // fourth a third backslash turns the n into a line break.
  for (const Case& c : cases) {
    back.fromString(c.in);
    EXPECT_EQ(back.text, c.out) << c.in;
  }
  // Legacy "text": UTF-16 code units as hex, low byte first.
  back.fromLegacyParameter("41004230e53000", L"text", L"テキスト", false);
  EXPECT_EQ(back.text, L"A\u3042\u30e5"); // the last incomplete group is dropped
  // Under another key the value is plain text, so "41" is not decoded to "A".
  back.fromLegacyParameter("41", L"other", L"テキスト", false);
  EXPECT_EQ(back.text, L"41");
}

TEST(ItemText, AnOverLongTextIsCutWhereItIsRead)
{
  // 1 GB of text in a project ended the load without memory; 100 MB cost seconds a frame.
  constexpr std::size_t kMax = Effect::EffectItemText::kMaxLength;
  Effect::ItemList list;
  Effect::EffectItemText text(&list, L"テキスト", L"");
  struct Case {
    std::string value;
    wchar_t last;
  };
  std::string threeBytes;
  // The limit counts characters, not bytes: this text has three bytes for each character and must
  // still reach kMax of them, with a whole character at the cut.
  for (std::size_t i = 0; i < kMax + 5; ++i)
    threeBytes += "あ";
  const Case cases[] = {{std::string(kMax + 5, 'a'), L'a'}, {threeBytes, L'あ'}, {std::string(5 * kMax, 'b'), L'b'}};
  for (const Case& c : cases) {
    // A new capture for each pass, so that the single warning expected below belongs to this value
    // alone.
    TestSupport::LogCapture log;
    text.fromString(c.value);
    ASSERT_EQ(text.text.size(), kMax);
    EXPECT_EQ(text.text.back(), c.last);
    const auto warnings = log.at("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].place, "Effect::EffectItemText::fromString");
    EXPECT_EQ(warnings[0].text, "text too long, cut to 4194304 characters");
  }
  std::string hex;
  // Four digits make one character, so this is three characters over the limit. The legacy reader
  // has to cut it as well.
  for (std::size_t i = 0; i < kMax + 3; ++i)
    hex += "4100";
  TestSupport::LogCapture log;
  text.fromLegacyParameter(hex, L"text", L"テキスト", false);
  EXPECT_EQ(text.text, std::wstring(kMax, L'A'));
  EXPECT_EQ(log.at("WARN").size(), 1u);
  // The longest text is kept whole, without a word.
  text.fromString(std::string(kMax, 'c'));
  EXPECT_EQ(text.text.size(), kMax);
  // Still the one warning of the legacy text above, as the same capture is running.
  EXPECT_EQ(log.at("WARN").size(), 1u);
}

TEST(ItemText, TextUndoRecordsKeepOnlyTheChange)
{
  Effect::EffectItemText before(nullptr, L"t", L"hello world"), after(nullptr, L"t", L"hello there world");
  // Strips the shared start "hello " (6) and the shared end "world" (5) from both items and leaves
  // only the middle of each. Both are changed and are no longer complete texts.
  before.trimToDifference(after);
  EXPECT_EQ(before.text, L"");
  EXPECT_EQ(after.text, L"there ");
  EXPECT_EQ(after.prefix, 6);
  EXPECT_EQ(after.suffix, 5);
  Effect::EffectItemText target(nullptr, L"t", L"hello world");
  // A trimmed record replaces what lies between the kept start and end, so it only fits a target
  // holding the other state of the pair. Here "there " goes in, and the empty middle of the first
  // record takes it out again.
  target.copyValue(after);
  EXPECT_EQ(target.text, L"hello there world");
  target.copyValue(before);
  EXPECT_EQ(target.text, L"hello world");
}

TEST(ItemText, DataBlocks)
{
  Effect::ItemList list;
  // 1024 bytes is the largest block, as the next item shows; one more throws from the constructor.
  EXPECT_EQ(TestSupport::exceptionText([&] { Effect::EffectItemData big(&list, L"d", 1025); }),
            "invalid data size\n\n[Place]\nEffect::EffectItemData::EffectItemData()");
  EXPECT_TRUE(list.empty()); // nothing half-made is left in the list
  Effect::EffectItemData full(&list, L"full", 1024);
  EXPECT_EQ(full.toString(), std::string(2048, '0'));
  const uint8_t initial[3] = {1, 2, 255};
  Effect::EffectItemData data(&list, L"d", 3, initial);
  EXPECT_EQ(data.toString(), "0102ff");
  data.fromString("0a0B0c");
  EXPECT_EQ(data.bytes, (std::vector<uint8_t>{10, 11, 12}));
  data.fromString("0a0b"); // other lengths are ignored
  EXPECT_EQ(data.toString(), "0a0b0c");
  TestSupport::LogCapture log;
  // Pairs are stored one by one until the first bad one. The ff has already replaced the first
  // byte, and the 00 after the bad pair is not applied, so the last byte remains 12.
  data.fromString("ffzz00");
  EXPECT_EQ(data.bytes, (std::vector<uint8_t>{255, 11, 12}));
  ASSERT_EQ(log.at("WARN").size(), 1u);
  EXPECT_EQ(log.at("WARN")[0].text, "invalid hex format");
}

TEST(ItemText, SelectAndLegacyNumbers)
{
  const Effect::EffectItemSelect::SharedList options{{0, L"A"}, {1, L"B"}, {5, L"B"}};
  EXPECT_EQ(options.getValue(L"B"), 1); // the smaller value answers for a shared name
  EXPECT_EQ(TestSupport::exceptionText([&] { options.getValue(L"C"); }), "invalid unordered_map<K, T> key");
  Effect::ItemList list;
  Effect::EffectItemSelect select(&list, L"s", 0, options);
  // The normal form knows names only; numbers are accepted by the legacy form below.
  select.fromString("1");
  EXPECT_EQ(select.value, 0); // not a name
  select.fromString("B");
  EXPECT_EQ(select.value, 1);
  // The number is kept as given: 5 and 1 share the name B, so writing the item and reading it back
  // would turn 5 into 1.
  select.fromLegacyParameter("5", L"s", L"x", false);
  EXPECT_EQ(select.toString(), "B");
  EXPECT_EQ(select.value, 5);
  // An unknown number resets the value to 0 instead of keeping the 5.
  select.fromLegacyParameter("7", L"s", L"x", false);
  EXPECT_EQ(select.value, 0);
  select.fromLegacyParameter("B", L"s", L"x", false);
  EXPECT_EQ(select.value, 1);
  // Setting the field directly skips the checks of the readers, so the missing value only shows
  // when the name is looked up.
  select.value = 3;
  EXPECT_EQ(TestSupport::exceptionText([&] { select.toString(); }), "invalid map<K, T> key");
}

TEST(ItemText, FilesAndFigures)
{
  Effect::ItemList list;
  Effect::EffectItemFile file(&list, L"ファイル", L"", Effect::makeFileFilter(L"ObjFile (*.obj)"));
  // The length is given because the text contains zeros: 15 characters, a zero, the 5 of the
  // pattern and two closing zeros make 23.
  EXPECT_EQ(file.filter, std::wstring(L"ObjFile (*.obj)\0*.obj\0\0", 23));
  file.fromString("/media/clip one.mp4");
  EXPECT_EQ(file.toString(), "/media/clip one.mp4");
  EXPECT_EQ(*file.getFilePath(), L"/media/clip one.mp4");

  Effect::EffectItemFigureSelect figure(&list, L"図形の種類");
  EXPECT_EQ(figure.toString(), "円");
  figure.fromString("ハート");
  EXPECT_EQ(figure.choice, 7);
  // A path and a built-in figure exclude each other: choice is -1 while a path is set, and
  // choosing a figure empties the path.
  figure.fromString("/figures/star.svg");
  EXPECT_EQ(figure.choice, -1);
  EXPECT_EQ(figure.toString(), "/figures/star.svg");
  EXPECT_EQ(figure.getDisplayName(), L"star.svg");
  figure.fromString("nothing"); // neither a name nor a file: unchanged
  EXPECT_EQ(figure.toString(), "/figures/star.svg");
  figure.fromLegacyParameter("2", L"type", L"図形", false);
  EXPECT_EQ(figure.toString(), "四角形");
  EXPECT_TRUE(figure.path.empty());
  // An empty path does not count as a file, so the chosen figure stays.
  figure.setFilePath(L"");
  EXPECT_EQ(figure.choice, 2);
  EXPECT_EQ(TestSupport::exceptionText([&] { Effect::EffectItemFigureSelect bad(&list, L"x", L"謎"); }),
            "invalid unordered_map<K, T> key");
  EXPECT_EQ(Resource::FigureResource::getFigureList().getItems().at(0), L"背景");
}

using EffectTest::RegistryFixture;

TEST(ItemText, YuvChoicesUseTheTableNames)
{
  GpuTest::service(); // the tables of the device service: BT.601, BT.709
  Effect::EffectItemYUV yuv(nullptr, L"YUV");
  EXPECT_EQ(yuv.toString(), "");
  yuv.fromString(",1");
  EXPECT_EQ(yuv.conversion, 0);
  EXPECT_EQ(yuv.range, 1);
  EXPECT_EQ(yuv.toString(), ",1");
  // Conversion counts the tables from 1, with 0 for automatic, so the second one is 2. Without a
  // comma part the range goes back to 0.
  yuv.fromString("BT.709");
  EXPECT_EQ(yuv.conversion, 2);
  EXPECT_EQ(yuv.range, 0);
  EXPECT_EQ(yuv.toString(), "BT.709");
  yuv.fromString("自動,x");
  EXPECT_EQ(yuv.conversion, 0);
  EXPECT_EQ(yuv.range, 0);
  // A number beyond the tables is written as automatic instead of failing. The unknown name read
  // next really resets the field, since it still holds 9.
  yuv.conversion = 9;
  EXPECT_EQ(yuv.toString(), "自動");
  yuv.fromString("BT.2020");
  EXPECT_EQ(yuv.conversion, 0);
}

TEST(ItemText, MediaAndMaskItemsNameScenesOfTheProject)
{
  Edit::EditService& edit = Edit::EditService::acquire();
  auto scene = edit.getProject().getOrCreateScene(3);
  scene->name = L"intro.part";
  Effect::ItemList list;
  Effect::EffectItemMediaFile media(&list, L"参照ファイル");
  EXPECT_EQ(media.toString(), "");
  media.fromString("intro.part"); // a scene name wins over a file-like text
  EXPECT_EQ(media.scene, 3);
  EXPECT_TRUE(media.path.empty());
  EXPECT_EQ(media.toString(), "intro.part");
  media.fromString("/clips/a.mp4");
  EXPECT_EQ(media.scene, -1);
  EXPECT_EQ(media.toString(), "/clips/a.mp4");
  media.fromString("nothing");
  EXPECT_EQ(media.toString(), "/clips/a.mp4");
  // An unknown scene number clears the whole item, including the path it held, whereas the unknown
  // text above changed nothing.
  media.setScene(99);
  EXPECT_EQ(media.scene, -1);
  EXPECT_EQ(media.toString(), "");

  Effect::EffectItemMaskSelect mask(&list, L"マスクの種類");
  EXPECT_EQ(mask.toString(), "円");
  // The mask has one source at a time: figure is -1 for the buffer, and choosing a figure sets
  // scene back to -1.
  mask.fromString("*buffer");
  EXPECT_EQ(mask.toString(), "*buffer");
  EXPECT_EQ(mask.figure, -1);
  mask.fromString("intro.part");
  EXPECT_EQ(mask.scene, 3);
  EXPECT_EQ(mask.toString(), "intro.part");
  mask.fromString("星型");
  EXPECT_EQ(mask.figure, 6);
  EXPECT_EQ(mask.scene, -1);
  mask.setScene(42); // no such scene: back to the first figure
  EXPECT_EQ(mask.figure, 0);
  Edit::EditService::release();
  // The item outlives the edit service, and asking for its text must still work then.
  EXPECT_EQ(media.toString(), "");
}
