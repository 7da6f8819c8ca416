#include "EffectTestSupport.h"

#include <cmath>
#include <map>

#include "Effect/BuiltinMovements.h"
#include "Effect/Movements.h"
#include "Edit/Object.h"
#include "System/Exception.h"

namespace EffectTest {

namespace {

struct Builtins {
  Effect::NoMove noMove;
  Effect::MovieRange movieRange;
  Effect::LinearMove linearMove;
  Effect::LinearSpeed linearSpeed;
  Effect::InterpolationMove interpolationMove;
  Effect::InterpolationSpeed interpolationSpeed;
  Effect::RandomMove randomMove;
  Effect::TeleportationMove teleportationMove;
  Effect::SpeedMove speedMove;
  std::map<std::wstring, const Effect::MovementBase*> byName;
  Builtins()
  {
    for (const Effect::MovementBase* m :
         std::initializer_list<const Effect::MovementBase*>{
             &noMove, &movieRange, &linearMove, &linearSpeed, &interpolationMove,
             &interpolationSpeed, &randomMove, &teleportationMove, &speedMove})
      byName[m->name] = m;
  }
};

Builtins& builtins()
{
  static Builtins b;
  return b;
}

} // namespace

MovementTable::MovementTable()
{
  Builtins& b = builtins();
  Effect::Movements::install(&b.noMove, &b.movieRange, &b.linearSpeed,
                             [&b](const std::wstring& name) -> const Effect::MovementBase& {
                               auto it = b.byName.find(name);
                               if (it == b.byName.end())
                                 throw System::makeException("Effect::EffectService::findMovement",
                                                             "not found movement.");
                               return *it->second;
                             });
}

MovementTable::~MovementTable()
{
  Effect::Movements::install(nullptr, nullptr, nullptr, {});
}

ObjectAt::ObjectAt(int start, int end, std::vector<int> boundaries, int layer)
    : object(std::make_shared<Edit::Object>(layer, start, end)), layer(layer)
{
  object->sections = std::move(boundaries);
}

Render::ObjectContext ObjectAt::at(double time) const
{
  Render::ObjectContext context;
  context.layer = layer;
  context.frame = static_cast<int>(std::floor(time));
  context.time = time;
  context.object = object;
  Render::calcSectionInfo(context.section, object->startFrame, object->endFrame, object->sections,
                          context.frame, time);
  return context;
}

} // namespace EffectTest
