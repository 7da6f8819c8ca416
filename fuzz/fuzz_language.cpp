// Language files: the file named by "Language" loaded into the tables and looked up.
#include "FuzzSupport.h"
#include "Translate/TranslateService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::initialise();
  static Translate::TranslateService* service = new Translate::TranslateService;
  Fuzz::writeInput(L"%Language%", L"fuzz.tvl2", data, size);
  service->Language = L"fuzz";
  service->loadLanguage();
  using Translate::TableType;
  for (TableType table : {TableType::Effect, TableType::Message, TableType::Menu, TableType::Dialog, TableType::Name})
    for (const wchar_t* text : {L"", L"Root", L"ファイル", L"動画ファイル", L"保存しますか？", L"a\nb"})
      Translate::TranslateService::translate(table, text);
  Fuzz::forgetBoxes();
  return 0;
}
