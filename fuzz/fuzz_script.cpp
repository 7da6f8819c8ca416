// Script files and their headers: the file split into its scripts ("@name" sections, also as a
// legacy file in the ANSI code page), each script's header read by each kind of script effect; an
// instance starts with its prototype's items and values, and every item's text (the form a project
// saves) reads back as the same text.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "Effect/Item/EffectItem.h"
#include "Effect/Script/ScriptEffects.h"
#include "ModelHarness.h"
#include "Plugin/Script/ScriptService.h"
#include "System/Text.h"

namespace {

template <class Kind>
void readHeader(const Effect::ScriptFileParser::Script& script)
{
  auto prototype = std::make_shared<Kind>(script.name);
  std::wstring label = L"group";
  prototype->loadScript(script, L"/tmp", &label, nullptr);
  auto instance = prototype->create();
  Fuzz::check(instance->items.size() == prototype->items.size(), "an instance with other items than its prototype");
  for (size_t i = 0; i < prototype->items.size(); ++i) {
    const Effect::EffectItem& item = *prototype->items[i];
    Fuzz::check(instance->items[i]->equals(item), "an instance starts with other values than its prototype");
    std::unique_ptr<Effect::EffectItem> copy = item.clone();
    const std::string text = item.toString();
    bool read = true;
    try {
      copy->fromString(text);
    } catch (const std::exception&) {
      read = false;
    }
    if (!read || copy->toString() != text) {
      std::fprintf(stderr, "item %d \"%s\" of text \"%s\" reads back as \"%s\"\n", int(item.kind),
                   System::wideToUtf8(item.name).c_str(), text.c_str(), read ? copy->toString().c_str() : "");
      Fuzz::fail(read ? "an item's text reads back as another value" : "an item's text does not read back");
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::modelServices();
  static bool engines = (Plugin::ScriptService::acquire(), true);
  (void)engines;
  const std::wstring path = Fuzz::writeInput(L"", L"@fuzz.anm2", data, size);
  for (bool ansi : {false, true}) {
    for (const auto& script : Effect::ScriptFileParser::loadScriptFile(path, ansi, true)) {
      Effect::ScriptFileParser::forEachHeaderLine(script.text, [](std::string_view) {});
      try {
        readHeader<Effect::ScriptFilter>(script);
        readHeader<Effect::ScriptInput>(script);
        readHeader<Effect::CameraScript>(script);
      } catch (const std::exception&) {
        // a header that names an engine that is not there
      }
    }
  }
  Fuzz::forgetBoxes();
  return 0;
}
