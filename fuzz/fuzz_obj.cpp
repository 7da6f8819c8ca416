// OBJ models with their materials: the input is written as "input.obj" and as "input.mtl", so one
// file of OBJ and MTL lines tries both readers ("mtllib input.mtl" names itself). A model that
// reads is whole triangles of finite numbers, and its mirrored form is the same model reversed.
#include <cmath>
#include <exception>

#include "FuzzSupport.h"
#include "Media/Model/ModelBuffer.h"
#include "Media/Model/ModelLoaderObj.h"
#include "Plugin/InputService.h"

namespace {

bool finite(const Media::ModelVertex& v)
{
  for (float f : {v.x, v.y, v.z, v.u, v.v, v.nx, v.ny, v.nz})
    if (!std::isfinite(f))
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Fuzz::initialise();
  // Textures are kept only when the input service reads them.
  static bool services = (Plugin::InputService::acquire(), true);
  (void)services;
  const std::wstring path = Fuzz::writeInput(L"", L"input.obj", data, size);
  Fuzz::writeInput(L"", L"input.mtl", data, size);
  std::shared_ptr<Media::ModelBuffer> plain, mirrored;
  try {
    plain = Media::ModelLoaderObj().loadFromFile(path, false);
  } catch (const std::exception&) {
  }
  try {
    mirrored = Media::ModelLoaderObj().loadFromFile(path, true);
  } catch (const std::exception&) {
  }
  Fuzz::check(!plain == !mirrored, "a model read in one form only");
  if (!plain)
    return 0;
  Fuzz::check(!plain->parts.empty(), "a model without parts");
  Fuzz::check(plain->parts.size() == mirrored->parts.size(), "the mirrored model has other parts");
  for (size_t p = 0; p < plain->parts.size(); ++p) {
    const auto& a = plain->parts[p].vertices;
    const auto& b = mirrored->parts[p].vertices;
    Fuzz::check(a.size() % 3 == 0, "a part of broken triangles");
    Fuzz::check(a.size() == b.size(), "the mirrored part has other vertices");
    Fuzz::check(plain->parts[p].texturePath == mirrored->parts[p].texturePath, "the mirrored part has another texture");
    for (size_t i = 0; i < a.size(); ++i) {
      const Media::ModelVertex& v = a[i];
      const Media::ModelVertex& m = b[a.size() - 1 - i];
      Fuzz::check(finite(v), "a vertex that is not finite");
      Fuzz::check(v.x == m.x && v.y == m.y && v.z == -m.z && v.u == m.u && v.nz == -m.nz,
                  "a mirrored vertex that is not the plain one mirrored");
    }
    for (float c : plain->parts[p].color)
      Fuzz::check(std::isfinite(c), "a colour that is not finite");
  }
  return 0;
}
