#include "Effect/Preset/PaletteDefine.h"

#include <cctype>

#include "System/File.h"
#include "System/FileName.h"
#include "System/IniFile.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {
namespace {

// The leading decimal digits of a text; false when it does not start with one.
bool leadingIndex(const std::string& text, int& index)
{
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  const size_t first = i;
  long value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value <= 1000)
    value = value * 10 + (text[i++] - '0');
  if (i == first)
    return false;
  index = value > 1000 ? 1000 : int(value);
  return true;
}

} // namespace

std::optional<std::vector<PaletteColor>> PaletteDefine::loadPaletteFile(const std::wstring& path)
{
  std::string bytes;
  if (!System::File::readBytes(path, bytes))
    return std::nullopt;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    bytes.erase(0, 3);
  std::vector<PaletteColor> colors(Palette::kSlotCount);
  int lineNumber = 0;
  for (std::string line : System::splitString(bytes, '\n')) {
    ++lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.pop_back();
    if (line.empty() || line[0] == ';')
      continue;
    const std::vector<std::string> pieces = System::splitString(line, '=');
    int index = 0;
    if (pieces.size() != 2 || !leadingIndex(pieces[0], index) || index >= Palette::kSlotCount)
      continue;
    const std::vector<std::string> parts = System::splitString(pieces[1], '|');
    PaletteColor& slot = colors[size_t(index)];
    Media::RGB8 rgb = Media::colorToRGB8(slot.color);
    try {
      Media::stringToRGB8(parts[0], rgb);
    } catch (const std::exception&) {
      continue;
    }
    slot.color = {rgb.r / 255.0f, rgb.g / 255.0f, rgb.b / 255.0f, 1.0f};
    slot.name.clear();
    if (parts.size() < 2)
      continue;
    // A name that is not UTF-8 would be saved as other text than was read: the slot keeps its
    // colour without it.
    if (!System::isValidUtf8(parts[1])) {
      System::Log::warnWide("Effect::PaletteDefine::loadPaletteFile",
                            L"palette color name invalid format(UTF8). [%ls](line %d)", path.c_str(), lineNumber);
      continue;
    }
    // A line break would end the line when the palette is saved (the project's names drop them too).
    slot.name = System::utf8ToWide(parts[1]);
    System::removeLineBreaks(slot.name);
  }
  return colors;
}

void PaletteDefine::savePaletteFile(const std::wstring& path, const std::vector<PaletteColor>& colors)
{
  System::Log::infoWide("Effect::PaletteDefine::savePaletteFile", L"save palette file : %ls", path.c_str());
  std::string text;
  for (size_t i = 0; i < colors.size(); ++i) {
    text += std::to_string(i);
    text += '=';
    text += Media::colorToRGB8(colors[i].color).toString();
    if (!colors[i].name.empty()) {
      text += '|';
      text += System::wideToUtf8(colors[i].name);
    }
    text += "\r\n";
  }
  System::IniFile::Save save(path);
  save.write(text);
  save.close();
}

} // namespace Effect
