/*
 * Stores a colour conversion as a 1-based position in the YUV format table, 0 meaning none chosen,
 * together with a range number. The text form is the table name, then a comma and the range if it
 * is not 0, so a saved conversion follows its name and not its position. The button in the
 * settings block is made by a hook that other code installs.
 */
#include "Effect/Item/EffectItemYUV.h"

#include "Media/Image/YUVformat.h"
#include "System/Text.h"

namespace Effect {

namespace {
EffectItemYUV::ButtonHook g_buttonHook = nullptr;
} // namespace

void EffectItemYUV::setButtonHook(ButtonHook hook) { g_buttonHook = hook; }

// Returns false when no hook is installed, otherwise whatever the hook reports.
bool EffectItemYUV::setSettingButton(EffectItem& file, Component::EffectSetting& block, bool rangeFixed)
{
  return g_buttonHook && g_buttonHook(*this, file, block, rangeFixed);
}

EffectItemYUV::EffectItemYUV(ItemList* list, std::wstring name) : EffectItem(list, EffectItemKind::YUV, std::move(name))
{}

void EffectItemYUV::copyValue(const EffectItem& other)
{
  const auto& o = sameItem<EffectItemYUV>(other);
  conversion = o.conversion;
  range = o.range;
}

bool EffectItemYUV::equals(const EffectItem& other) const
{
  const auto& o = sameItem<EffectItemYUV>(other);
  return conversion == o.conversion && range == o.range;
}

std::unique_ptr<EffectItem> EffectItemYUV::clone() const
{
  auto item = std::make_unique<EffectItemYUV>(nullptr, name);
  item->copyBase(*this);
  item->conversion = conversion;
  item->range = range;
  return item;
}

// The order must stay that of the table, because toString and fromString use the index plus 1 as
// the conversion.
std::vector<std::string> EffectItemYUV::getTableNames()
{
  std::vector<std::string> names;
  for (const auto& entry : Media::YUVformat::yuvToRgb())
    names.push_back(System::wideToUtf8(entry.name));
  return names;
}

std::string EffectItemYUV::toString() const
{
  if (conversion == 0 && range == 0)
    return {};
  std::string text;
  if (conversion != 0) {
    const auto names = getTableNames();
    // Conversion 1 writes the first name; a number outside the table is written as "自動".
    text = conversion >= 1 && conversion <= static_cast<int32_t>(names.size()) ? names[conversion - 1] : "自動";
  }
  // With no conversion and range 2 the text is ",2"; the comma marks the number as a range.
  if (range != 0) {
    text += ',';
    text += std::to_string(range);
  }
  return text;
}

void EffectItemYUV::fromString(const std::string& text)
{
  // Both fields are reset first, so an empty text or an unknown name yields 0 instead of the
  // previous setting.
  conversion = 0;
  range = 0;
  if (text.empty())
    return;
  const auto comma = text.find(',');
  // Without a comma, find returns npos and substr takes the whole text as the name.
  const std::string first = text.substr(0, comma);
  const auto names = getTableNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == first) {
      conversion = static_cast<int32_t>(i) + 1;
      break;
    }
  if (comma == std::string::npos)
    return;
  try {
    range = std::stoi(text.substr(comma + 1));
  } catch (const std::exception&) {
    // A range that is no number ends the reading; what was set stays.
  }
}

} // namespace Effect
