/*
 * Gives each request its own AviFileInput and passes it on only if that object opens the file;
 * otherwise the result is null.
 */
#include "Plugin/File/AviFileReader.h"

#include "Plugin/File/AviFileInput.h"

namespace Plugin {

AviFileReader::AviFileReader()
    : InputPlugin(L"AVI/AVI2 File Reader", makeInputFilter({L"AviFile (*.avi)", L"*.avi"}), L"", kVideo | kAudio)
{}

std::shared_ptr<InputFile> AviFileReader::open(const std::wstring& fileName, std::int32_t)
{
  auto file = std::make_shared<AviFileInput>();
  return file->open(fileName) ? file : nullptr;
}

} // namespace Plugin
