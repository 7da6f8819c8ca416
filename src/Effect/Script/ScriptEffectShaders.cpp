// The shaders a script declares in its text: blocks "--[[pixelshader@name:" or
// "--[[computeshader@name:" up to the next "]]", compiled with the shader's name as entry point.
#include <string_view>
#include <unordered_map>

#include "Effect/Script/ScriptEffect.h"
#include "Media/Gpu/PixelShader.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

struct ScriptEffect::CommonResource::ShaderList {
  struct Entry {
    std::unique_ptr<Media::PixelShader> pixel;
    std::unique_ptr<Media::ComputeShader> compute;
  };
  std::unordered_map<std::string, Entry> shaders;
};

namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The end of the line starting at `pos` and the start of the next one (CR, LF or CR LF).
void lineBounds(std::string_view text, size_t pos, size_t& end, size_t& next)
{
  end = pos;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n')
    ++end;
  next = end;
  if (next < text.size() && text[next] == '\r')
    ++next;
  if (next < text.size() && text[next] == '\n')
    ++next;
}

} // namespace

void ScriptEffect::CommonResource::createShaderList()
{
  const std::string base = System::wideToUtf8(folder) + "/" + System::wideToUtf8(name);
  auto list = std::make_shared<ShaderList>();
  {
    std::lock_guard<std::mutex> lock(shaderMutex_);
    shaders_ = list;
  }
  const std::string_view source(text);
  size_t pos = 0;
  try {
    while (pos < source.size()) {
      size_t end = 0, next = 0;
      lineBounds(source, pos, end, next);
      const std::string_view line = source.substr(pos, end - pos);
      const bool pixel = line.rfind("--[[pixelshader", 0) == 0;
      if (!pixel && line.rfind("--[[computeshader", 0) != 0) {
        pos = next;
        continue;
      }
      // The name: after an at sign (blanks skipped, trailing blanks cut), else the word itself
      // with what follows it up to ":".
      size_t p = pos + 4;
      std::string shaderName;
      const size_t word = pixel ? 11 : 13;
      if (p + word < source.size() && source[p + word] == '@') {
        p += word + 1;
        while (p < source.size() && isBlank(source[p]))
          ++p;
        const size_t start = p;
        while (p < source.size() && source[p] != ':' && !isControl(source[p]))
          ++p;
        size_t last = p;
        while (last > start && isBlank(source[last - 1]))
          --last;
        shaderName = std::string(source.substr(start, last - start));
      } else {
        const size_t start = p;
        while (p < source.size() && source[p] != ':' && !isControl(source[p]))
          ++p;
        shaderName = std::string(source.substr(start, p - start));
      }
      if (p < source.size() && source[p] == ':')
        ++p;
      const size_t close = source.find("]]", p);
      if (close == std::string_view::npos || close == p)
        break;
      const std::string body(source.substr(p, close - p));
      // Compiled also when the name is taken: the first block of a name stays.
      ShaderList::Entry entry;
      const std::string sourceName = base + "." + shaderName;
      if (pixel) {
        entry.pixel = std::make_unique<Media::PixelShader>();
        entry.pixel->loadFromSource(sourceName, body, shaderName);
      } else {
        entry.compute = std::make_unique<Media::ComputeShader>();
        entry.compute->loadFromSource(sourceName, body, shaderName);
      }
      list->shaders.emplace(shaderName, std::move(entry));
      // On with the line after the one that holds the closing brackets.
      size_t closeEnd = 0;
      lineBounds(source, close, closeEnd, pos);
    }
  } catch (const std::exception& e) {
    System::Log::warnWide("Effect::ScriptEffect::CommonResource::createShaderList",
                          L"script shader load faild [%ls]\n%ls", name.c_str(), System::utf8ToWide(e.what()).c_str());
  }
}

void ScriptEffect::CommonResource::dropShaderList()
{
  std::shared_ptr<ShaderList> old;
  std::lock_guard<std::mutex> lock(shaderMutex_);
  old.swap(shaders_);
}

std::shared_ptr<ScriptEffect::CommonResource::ShaderList> ScriptEffect::CommonResource::shaderList()
{
  {
    std::lock_guard<std::mutex> lock(shaderMutex_);
    if (shaders_)
      return shaders_;
  }
  createShaderList();
  std::lock_guard<std::mutex> lock(shaderMutex_);
  return shaders_;
}

std::shared_ptr<Media::PixelShader> ScriptEffect::CommonResource::findPixelShader(const std::string& shaderName)
{
  std::shared_ptr<ShaderList> list = shaderList();
  if (!list)
    return nullptr;
  auto found = list->shaders.find(shaderName);
  if (found == list->shaders.end() || !found->second.pixel)
    return nullptr;
  return std::shared_ptr<Media::PixelShader>(list, found->second.pixel.get());
}

std::shared_ptr<Media::ComputeShader> ScriptEffect::CommonResource::findComputeShader(const std::string& shaderName)
{
  std::shared_ptr<ShaderList> list = shaderList();
  if (!list)
    return nullptr;
  auto found = list->shaders.find(shaderName);
  if (found == list->shaders.end() || !found->second.compute)
    return nullptr;
  return std::shared_ptr<Media::ComputeShader>(list, found->second.compute.get());
}

} // namespace Effect
