// Movement parameters (curve presets): the installation file and the user's files, their names,
// the values they may hold, the file a save writes and the lists the menus take.
#include <gtest/gtest.h>

#include <filesystem>

#include "Dialog/AnswerSeam.h"
#include "Effect/Movement/MovementParamsManager.h"
#include "Setting/SettingService.h"
#include "System/FileName.h"
#include "System/Text.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// An installation folder of its own and an empty "%Default%".
class MovementParams : public ::testing::Test {
protected:
  void SetUp() override
  {
    System::FileName::initializeVariableList(System::utf8ToWide(install.path().string()));
    folder = fs::path(System::wideToUtf8(System::FileName::toExpandedPath(L"%Default%")));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Setting::SettingService::acquire();
  }
  void TearDown() override
  {
    manager.reset();
    Setting::SettingService::release();
    std::error_code error;
    fs::remove(fs::path(System::wideToUtf8(System::FileName::getVariable(L"%AppData%"))) / "tavrin2.ini", error);
    fs::remove_all(folder);
    System::FileName::initializeVariableList();
  }
  std::vector<std::string> names() const
  {
    std::vector<std::string> list;
    for (const Effect::MovementParamsDefine* d : manager->getSortedList())
      list.push_back(System::wideToUtf8(d->name));
    return list;
  }
  std::vector<double> values(const wchar_t* name) const
  {
    const Effect::MovementParamsDefine* d = manager->find(name);
    return d ? d->values : std::vector<double>{-99};
  }
  std::vector<std::wstring> errorTexts() const
  {
    std::vector<std::wstring> list;
    for (const auto& call : boxes.calls())
      list.push_back(call.text);
    return list;
  }

  Dialog::AnswerSeam boxes;
  TestSupport::TempDir install;
  fs::path folder;
  std::unique_ptr<Effect::MovementParamsManager> manager = std::make_unique<Effect::MovementParamsManager>();
};

} // namespace

TEST_F(MovementParams, FilesNameTheirEntriesByFileOrByKey)
{
  TestSupport::writeFile(install / "preset.params", "\xEF\xBB\xBF"
                                                    "a=1,2\r\n; c=9\r\nx=1=2\r\n\r\nb=3\n");
  TestSupport::writeFile(folder / "ease.params", "params=0.25,0,0.25,1\r\n");
  TestSupport::writeFile(folder / "two.params", "a=1,2\nb=3");
  TestSupport::writeFile(folder / "a.params", "key=7\r\n"); // named like an installation entry
  TestSupport::writeFile(folder / "note.txt", "params=1\r\n");
  manager->reloadMovementParams();
  // the installation first, then the user files in name order; the key of a single entry is ignored
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "ease", "a@two", "b@two"}));
  EXPECT_EQ(values(L"ease"), (std::vector<double>{0.25, 0, 0.25, 1}));
  EXPECT_EQ(values(L"a"), (std::vector<double>{1, 2})); // the installation's wins
  EXPECT_EQ(values(L"b@two"), std::vector<double>{3});
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text,
            L"Failed to register movement params. [a]\n\nDuplicate params with the same key exist.");

  // a reload starts over but keeps counting, so the order stays that of the registration
  manager->reloadMovementParams();
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "ease", "a@two", "b@two"}));
}

TEST_F(MovementParams, OnlyFiniteDecimalsAreValuesAndABrokenOneEndsItsFile)
{
  struct Case {
    const char* text;
    bool ok;
    std::vector<double> values;
  } cases[] = {
      {"", true, {}}, // the straight curve, as a save writes it
      {"0.5,-1,1e-7,+2", true, {0.5, -1, 1e-7, 2}},
      {" 0.25 , 1", true, {0.25, 1}},
      {"nan", false, {}},
      {"inf", false, {}},
      {"-infinity", false, {}},
      {"0x10", false, {}},
      {"1abc", false, {}},
      {"1,,2", false, {}},
      {"1e999", false, {}},
  };
  for (const Case& c : cases) {
    const std::string error =
        TestSupport::exceptionText([&] { EXPECT_EQ(Effect::MovementParamsDefine::parseValues(c.text), c.values); });
    EXPECT_EQ(error.empty(), c.ok) << c.text << " -> " << error;
  }

  TestSupport::writeFile(folder / "bad.params", "p=1\r\nq=nan\r\nr=2\r\n");
  manager->reloadMovementParams();
  EXPECT_EQ(names(), (std::vector<std::string>{"p@bad"}));
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text.rfind(L"Failed to register movement params. [" +
                                            System::utf8ToWide((folder / "bad.params").string()) + L"]\n\n",
                                        0),
            0u)
      << System::wideToUtf8(boxes.calls()[0].text);
}

TEST_F(MovementParams, ASavedFileHoldsSixDecimalsWithoutTrailingZeros)
{
  const std::wstring path = L"%Default%/saved.params";
  Effect::MovementParamsDefine::saveMovementParamsFile(path, {0.5, 1, 0.125});
  EXPECT_EQ(TestSupport::readFile(folder / "saved.params"), "params=0.5,1,0.125\r\n");

  // six decimals, trailing zeros and a bare point dropped, each value on its own
  Effect::MovementParamsDefine::saveMovementParamsFile(path, {100, 1e-7, 0.9999999, 1.0 / 3, -0.25, 0.0000016, 20.5});
  EXPECT_EQ(TestSupport::readFile(folder / "saved.params"), "params=100,0,1,0.333333,-0.25,0.000002,20.5\r\n");
  manager->reloadMovementParams();
  EXPECT_EQ(values(L"saved"), (std::vector<double>{100, 0, 1, 0.333333, -0.25, 0.000002, 20.5}));

  // the straight curve writes "params=" and reads back as the empty list, without a box
  Effect::MovementParamsDefine::saveMovementParamsFile(path, {});
  EXPECT_EQ(TestSupport::readFile(folder / "saved.params"), "params=\r\n");
  manager->reloadMovementParams();
  EXPECT_EQ(values(L"saved"), std::vector<double>{});
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(MovementParams, LabelListHoldsEachLabelOnceInTheDefinitionsOrder)
{
  TestSupport::writeFile(install / "preset.params", "a=1\r\nb=2\r\nc=3\r\nd=4\r\n");
  manager->reloadMovementParams();
  manager->find(L"a")->label = L"B";
  manager->find(L"b")->label = L"A";
  manager->find(L"c")->label = L"B";
  manager->find(L"d")->order = -1;
  manager->find(L"d")->label = L"C\\D";
  EXPECT_EQ(manager->getLabelList(), (std::vector<std::wstring>{L"C\\D", L"B", L"A"}));
}
