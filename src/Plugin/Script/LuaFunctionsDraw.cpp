// obj.draw and obj.drawpoly: the script draws its object image itself, once more with offsets to
// its placement or on quads and triangles whose corners it gives, into the frame through the
// object's own output or into the temporary buffer chosen with setoption("drawtarget").
#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Edit/Object.h"
#include "Effect/Output/OutputView.h"
#include "Effect/Script/ScriptEffects.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Gpu/VertexList.h"
#include "Plugin/Script/LuaFunctionBodies.h"
#include "Plugin/Script/LuaFunctions.h"
#include "Plugin/Script/LuaInstance.h"
#include "Render/ObjectContext.h"

namespace Plugin::LuaFunctions {
namespace {

// More vertices than any script draws in one call: a larger list is refused before it is built.
constexpr std::size_t kMaxVertices = std::size_t(1) << 22;

// A null or zero-sized image counts as none. The callers then end without an error, and drawpoly
// relies on this check before it divides texture coordinates by the width and height.
bool hasImage(const LuaInstance& instance)
{
  return instance.objectImage && instance.objectImage->width() != 0 && instance.objectImage->height() != 0;
}

// The view a temporary-buffer draw starts from: the object's blend and sampler, nothing else.
Effect::OutputView freshView(const Render::ObjectContext& context)
{
  Effect::OutputView view;
  view.blend = context.view.blend;
  view.sampler = context.view.sampler;
  return view;
}

// Draws the object image (and the list, when given) where the script draws now: into the draw
// target with the view, or into the frame through a copy of the context that carries the list.
void drawObject(LuaInstance& instance, Render::ObjectContext& copy, const Effect::OutputView* targetView,
                std::shared_ptr<Media::VertexList> list)
{
  // The callers pass a view exactly when a draw target is set, and hand over their real context in
  // that case, since this branch leaves it untouched. The shared pointer parameter keeps the list
  // alive for the call that gets the raw pointer.
  if (instance.drawTarget && targetView) {
    instance.drawWithOutputView(*targetView, *instance.drawTarget, instance.objectImage, list.get());
    return;
  }
  instance.flushPixelWrites();
  // The list goes into the caller's copy of the context, so it is gone after this draw. obj.draw
  // passes null, which also clears a list the copied context may have brought along.
  copy.vertexList = std::move(list);
  // A scene-change script draws through the scene change's own output into the frame; any other
  // script as its object's output would.
  Effect::EffectBase* first = copy.object && !copy.object->chain.empty() ? copy.object->chain.front().get() : nullptr;
  if (first && first->type == Effect::EffectType::Control && dynamic_cast<Effect::SceneChangeScript*>(first)) {
    if (copy.view.target)
      Effect::OutputShaderEffect::draw(copy, *copy.view.target, instance.objectImage);
  } else {
    copy.outputImage(instance.objectImage);
  }
  // Reached on the frame path alone; a draw into the temporary buffer has returned above and
  // leaves the flag as it was.
  instance.drawState = true;
}

// The numbers of one drawpoly call as read from Lua.
struct PolyArguments {
  enum class Form { Quad, Table } form = Form::Quad;
  // Positions x, y, z of four corners in 0 to 11, u, v pairs in image pixels in 12 to 19, alpha in
  // 20.
  float quad[21] = {};
  int count = 0; // arguments of the single-quad form
  // Table forms: m numbers per element, n elements, k vertices per primitive.
  std::vector<float> numbers;
  std::size_t n = 0, m = 0;
  lua_Integer k = 4;
  double alpha = 1;
};

// Failures are carried as values because a Lua raise may leave by longjmp, which would skip the
// destructor of the number vector.
enum class PolyError { None, NotTable, VertexNum, ArgumentCount, TooMany, Failed };

// luaGuard's catch without its raise: the text is kept for a raise once the caller's objects
// are gone.
template <class Body>
bool runCaught(Body&& body, char (&message)[1024])
{
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    std::snprintf(message, sizeof message, "%s", e.what());
  } catch (...) {
    // An exception that C++ did not throw, such as another runtime unwinding the stack, has no
    // type here. It must travel on; swallowing it would break off that unwind halfway.
    if (!abi::__cxa_current_exception_type())
      throw;
    std::snprintf(message, sizeof message, "%s", "unknown exception");
  }
  return false;
}

// The element sizes whose vertices carry u, v. The other forms carry colours and can be drawn
// without an object image.
bool textured(std::size_t m) { return m == 5 || m == 8 || m == 20 || m == 32; }

template <class V>
V uvVertex(float x, float y, float z, float u, float v)
{
  // Value initialisation zeroes whatever else V has, such as the normal that the callers fill in
  // afterwards.
  V out{};
  out.x = x, out.y = y, out.z = z, out.u = u, out.v = v, out.alpha = 1, out.reserved = 0;
  return out;
}

// Builds the list of a table form; the numbers are complete and m is one of the eight forms.
std::shared_ptr<Media::VertexList> buildList(const PolyArguments& a, float w, float h)
{
  const float* p = a.numbers.data();
  const std::size_t n = a.n, m = a.m;
  // Element i starts at number i * m and yields perElement vertices, c being the corner within it.
  // Two elements of 20 numbers give eight vertices, the second quad reading from number 20 on.
  auto fill = [&](auto list, auto vertexOf, std::size_t perElement) {
    list->vertices.reserve(n * perElement);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t c = 0; c < perElement; ++c)
        list->vertices.push_back(vertexOf(p + i * m, c));
    return std::shared_ptr<Media::VertexList>(std::move(list));
  };
  // For forms with one vertex per element: four (or three) consecutive elements make one
  // primitive. Both lists are created by the caller and the one not chosen is dropped. k is
  // already known to be 3 or 4.
  auto pick = [&](auto quads, auto triangles, auto vertexOf) {
    return a.k == 3 ? fill(std::move(triangles), vertexOf, 1) : fill(std::move(quads), vertexOf, 1);
  };
  switch (m) {
  case 5:
    // Here u, v are stored as given, whereas the 20 and 32 forms take pixels and divide by the
    // image size.
    return pick(std::make_shared<Media::VertexListQuadPosUv>(), std::make_shared<Media::VertexListTrianglePosUv>(),
                [](const float* e, std::size_t) { return uvVertex<Media::XYZ_UV>(e[0], e[1], e[2], e[3], e[4]); });
  case 7:
    return pick(std::make_shared<Media::VertexListQuadPosColor>(),
                std::make_shared<Media::VertexListTrianglePosColor>(),
                [](const float* e, std::size_t) { return Media::XYZ_COL{e[0], e[1], e[2], e[3], e[4], e[5], e[6]}; });
  case 8:
    return pick(std::make_shared<Media::VertexListQuadPosUvNorm>(),
                std::make_shared<Media::VertexListTrianglePosUvNorm>(), [](const float* e, std::size_t) {
                  Media::XYZ_UV_NORM v = uvVertex<Media::XYZ_UV_NORM>(e[0], e[1], e[2], e[3], e[4]);
                  v.nx = e[5], v.ny = e[6], v.nz = e[7];
                  return v;
                });
  case 10:
    return pick(std::make_shared<Media::VertexListQuadPosColorNorm>(),
                std::make_shared<Media::VertexListTrianglePosColorNorm>(), [](const float* e, std::size_t) {
                  // The script gives the colour before the normal, but the struct takes the normal
                  // first, hence 7 to 9 ahead of 3 to 6.
                  return Media::XYZ_COL_NORM{e[0], e[1], e[2], e[7], e[8], e[9], e[3], e[4], e[5], e[6]};
                });
  case 20:
    return fill(
        std::make_shared<Media::VertexListQuadPosUv>(),
        [w, h](const float* e, std::size_t c) {
          // Four positions come first, then four u, v pairs. Corner 2 takes its position from 6 to
          // 8 and its pair from 16 and 17; a u of 100 on an image 200 wide becomes 0.5. Nothing is
          // clamped, unlike in the single-quad form.
          return uvVertex<Media::XYZ_UV>(e[c * 3], e[c * 3 + 1], e[c * 3 + 2], e[12 + c * 2] / w, e[13 + c * 2] / h);
        },
        4);
  case 28:
    return fill(
        std::make_shared<Media::VertexListQuadPosColor>(),
        [](const float* e, std::size_t c) {
          const float* col = e + 12 + c * 4;
          return Media::XYZ_COL{e[c * 3], e[c * 3 + 1], e[c * 3 + 2], col[0], col[1], col[2], col[3]};
        },
        4);
  case 32:
    return fill(
        std::make_shared<Media::VertexListQuadPosUvNorm>(),
        [w, h](const float* e, std::size_t c) {
          Media::XYZ_UV_NORM v =
              uvVertex<Media::XYZ_UV_NORM>(e[c * 3], e[c * 3 + 1], e[c * 3 + 2], e[12 + c * 2] / w, e[13 + c * 2] / h);
          // Normals follow the 12 position and 8 texture numbers, so corner 3 ends at index 31,
          // the last of the element.
          v.nx = e[20 + c * 3], v.ny = e[21 + c * 3], v.nz = e[22 + c * 3];
          return v;
        },
        4);
  default: // 40
    return fill(
        std::make_shared<Media::VertexListQuadPosColorNorm>(),
        [](const float* e, std::size_t c) {
          // 12 position numbers, then 16 colour numbers, then 12 for the normals from index 28 on,
          // 40 in all.
          const float* col = e + 12 + c * 4;
          const float* normal = e + 28 + c * 3;
          return Media::XYZ_COL_NORM{e[c * 3],  e[c * 3 + 1], e[c * 3 + 2], normal[0], normal[1],
                                     normal[2], col[0],       col[1],       col[2],    col[3]};
        },
        4);
  }
}

// Must list the same sizes as the switch in buildList: an unlisted size would reach its default
// branch and be read as 40 numbers, past the end of shorter elements.
bool knownForm(std::size_t m)
{
  return m == 5 || m == 7 || m == 8 || m == 10 || m == 20 || m == 28 || m == 32 || m == 40;
}

// Reads every element of the table at index 1 into `a.numbers`; Lua raises nothing here.
PolyError readTable(const LuaModule& m, lua_State* L, PolyArguments& a)
{
  if (!m.lua_checkstack(L, 4))
    return PolyError::TooMany;
  for (std::size_t i = 1; i <= a.n; ++i) {
    // The cast to int cannot overflow, as drawpoly has already held the element count to
    // kMaxVertices.
    m.lua_rawgeti(L, 1, int(i));
    if (m.lua_type(L, -1) != LUA_TTABLE) {
      m.pop(L, 1);
      return PolyError::ArgumentCount;
    }
    std::size_t count = 0;
    m.lua_pushnil(L);
    // Walking all keys instead of indexing makes stray named fields count too, so an element with
    // extra entries is refused.
    while (m.lua_next(L, -2) != 0) {
      // The type is tested because lua_tonumber would also accept a string that looks like a
      // number.
      const bool number = m.lua_type(L, -1) == LUA_TNUMBER;
      // Surplus numbers are counted but not stored, so the vector stays within the space drawpoly
      // reserved.
      if (number && count < a.m)
        a.numbers.push_back(float(m.lua_tonumber(L, -1)));
      ++count;
      // Drops the value and leaves the key, which lua_next needs for its next step.
      m.pop(L, 1);
      if (!number || count > a.m) {
        // The value is already popped; the key and the element table remain to be removed.
        m.pop(L, 2);
        return PolyError::ArgumentCount;
      }
    }
    m.pop(L, 1);
    if (count != a.m)
      return PolyError::ArgumentCount;
  }
  return PolyError::None;
}

} // namespace

int draw(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  const int top = m.lua_gettop(L);
  double v[8] = {0, 0, 0, 1, 1, 0, 0, 0};
  // Arguments are read before the guard, while just plain values exist that a raise can skip.
  // Trailing arguments left out keep their defaults, but an explicit nil among them raises.
  for (int i = 0; i < 8 && i < top; ++i)
    v[i] = m.luaL_checknumber(L, i + 1);
  return luaGuard(L, [&] {
    LuaInstance& instance = currentInstance();
    if (!hasImage(instance))
      return 0;
    Render::ObjectContext& context = instance.getRenderVideoTarget();
    if (instance.drawTarget) {
      // The view has none of the object's placement, so the arguments act as absolute values in
      // the buffer.
      Effect::OutputView view = freshView(context);
      view.x = float(v[0]), view.y = float(v[1]), view.z = float(v[2]);
      view.scaleX = view.scaleY = view.scaleZ = float(v[3]);
      view.alpha = float(v[4]);
      view.rotationX = float(v[5]), view.rotationY = float(v[6]), view.rotationZ = float(v[7]);
      drawObject(instance, context, &view, nullptr);
      return 0;
    }
    instance.getObjectVariables();
    // Offsets go into a copy, so they do not add up from call to call: with the object at x 100,
    // two calls of draw(50) both land at 150. The variables are read back first because the copy
    // would miss later changes.
    Render::ObjectContext copy = context;
    Effect::OutputView& view = copy.view;
    view.x += float(v[0]), view.y += float(v[1]), view.z += float(v[2]);
    // Zoom and alpha multiply while position and rotation add, so the defaults of 1 and 0 leave
    // the placement unchanged.
    view.scaleX *= float(v[3]), view.scaleY *= float(v[3]), view.scaleZ *= float(v[3]);
    view.alpha *= float(v[4]);
    view.rotationX += float(v[5]), view.rotationY += float(v[6]), view.rotationZ += float(v[7]);
    drawObject(instance, copy, nullptr, nullptr);
    return 0;
  });
}

int drawpoly(lua_State* L)
{
  const LuaModule& m = *LuaModule::current;
  const int top = m.lua_gettop(L);
  PolyError error = PolyError::None;
  char message[1024] = "";
  {
    // The numbers live in this scope only: any Lua error is raised after it closed.
    PolyArguments a;
    if (m.lua_type(L, 1) != LUA_TTABLE) {
      a.count = top;
      // From 13 arguments on all eight texture numbers are required, so 15 arguments raise at the
      // 16th; fewer than 12 raise too, and those past 21 are ignored. The checks in this scope can
      // raise while the vector is still empty, so its reserve has to stay after them.
      const int read = top >= 21 ? 21 : top >= 13 ? 20 : 12;
      for (int i = 0; i < read; ++i)
        a.quad[i] = float(m.luaL_checknumber(L, i + 1));
    } else {
      a.form = PolyArguments::Form::Table;
      a.n = m.lua_objlen(L, 1);
      // The first element decides the form for the whole table. An empty table gives nil here and
      // ends as NotTable.
      m.lua_rawgeti(L, 1, 1);
      const bool firstTable = m.lua_type(L, -1) == LUA_TTABLE;
      a.m = firstTable ? m.lua_objlen(L, -1) : 0;
      m.pop(L, 1);
      if (!firstTable)
        error = PolyError::NotTable;
      else if (a.m > 19) {
        // With more than 19 numbers an element is a whole quad, so there is no vertex count to
        // give and the second argument is alpha.
        if (top >= 2)
          a.alpha = m.luaL_checknumber(L, 2);
      } else {
        if (top >= 2)
          a.k = m.luaL_checkinteger(L, 2);
        if (top >= 3)
          a.alpha = m.luaL_checknumber(L, 3);
        // Testing k first keeps a zero out of the modulo. Six elements make two triangles with k 3
        // but are refused with k 4.
        if ((a.k != 3 && a.k != 4) || a.n % std::size_t(a.k) != 0)
          error = PolyError::VertexNum;
      }
      if (error == PolyError::None && !knownForm(a.m))
        error = PolyError::ArgumentCount;
      // Counted in vertices and checked before memory is reserved: whole-quad forms may have
      // 1048576 elements, the others 4194304.
      if (error == PolyError::None && a.n * (a.m > 19 ? 4 : 1) > kMaxVertices)
        error = PolyError::TooMany;
      if (error == PolyError::None) {
        a.numbers.reserve(a.n * a.m);
        error = readTable(m, L, a);
      }
    }
    if (error == PolyError::None && !runCaught(
                                        [&] {
                                          LuaInstance& instance = currentInstance();
                                          instance.getObjectVariables();
                                          Render::ObjectContext& context = instance.getRenderVideoTarget();
                                          const bool needsImage = a.form == PolyArguments::Form::Quad || textured(a.m);
                                          // Leaves the lambda normally, so the script sees no
                                          // error when there is nothing to draw.
                                          if (needsImage && !hasImage(instance))
                                            return;
                                          const float w = needsImage ? float(instance.objectImage->width()) : 1.0f;
                                          const float h = needsImage ? float(instance.objectImage->height()) : 1.0f;
                                          std::shared_ptr<Media::VertexList> list;
                                          double alpha = a.alpha;
                                          if (a.form == PolyArguments::Form::Quad) {
                                            auto quad = std::make_shared<Media::VertexListQuadPosUv>();
                                            // The whole image, used when the script gives
                                            // positions without texture coordinates.
                                            const float corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
                                            for (int c = 0; c < 4; ++c) {
                                              float u = corners[c * 2], v = corners[c * 2 + 1];
                                              if (a.count >= 13) {
                                                // Pixels to the 0 to 1 range: on an image 200 wide,
                                                // 50 becomes 0.25 and 300 is held at 1.
                                                u = std::clamp(a.quad[12 + c * 2] / w, 0.0f, 1.0f);
                                                v = std::clamp(a.quad[13 + c * 2] / h, 0.0f, 1.0f);
                                              }
                                              quad->vertices.push_back(uvVertex<Media::XYZ_UV>(
                                                  a.quad[c * 3], a.quad[c * 3 + 1], a.quad[c * 3 + 2], u, v));
                                            }
                                            list = std::move(quad);
                                            alpha = a.count >= 21 ? a.quad[20] : 1.0;
                                          } else {
                                            list = buildList(a, w, h);
                                          }
                                          if (instance.drawTarget) {
                                            // The corners carry the position themselves, so alpha
                                            // is the one value set on the fresh view.
                                            Effect::OutputView view = freshView(context);
                                            view.alpha = float(alpha);
                                            drawObject(instance, context, &view, std::move(list));
                                            return;
                                          }
                                          Render::ObjectContext copy = context;
                                          // The rest of the object's placement stays in the copy
                                          // and applies to the given corners as well.
                                          copy.view.alpha *= float(alpha);
                                          drawObject(instance, copy, nullptr, std::move(list));
                                        },
                                        message))
      error = PolyError::Failed;
  }
  // The numbers and the list are destroyed by now, so a raise from here on skips no destructor.
  switch (error) {
  case PolyError::None:
    return 0;
  case PolyError::Failed:
    // The text goes through a format of its own because it may contain percent signs.
    return m.luaL_error(L, "%s", message);
  case PolyError::NotTable:
    return m.luaL_error(L, "argument not table");
  case PolyError::VertexNum:
    // Both values are read again from the Lua stack, as the parsed arguments are gone, and limited
    // to what %d can take. A vertex count left out is shown as 4.
    return m.luaL_error(
        L, "invalid vertex num (%d/%d)", int(std::min<std::size_t>(m.lua_objlen(L, 1), INT32_MAX)),
        int(std::clamp<lua_Integer>(m.lua_gettop(L) >= 2 ? m.lua_tointeger(L, 2) : 4, INT32_MIN, INT32_MAX)));
  case PolyError::ArgumentCount:
    return m.luaL_error(L, "invalid number of argument");
  case PolyError::TooMany:
    break;
  }
  // Also the answer when the Lua stack could not be grown in readTable.
  return m.luaL_error(L, "too many vertices");
}

} // namespace Plugin::LuaFunctions
