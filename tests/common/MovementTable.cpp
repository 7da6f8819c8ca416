/*
 * Keeps one shared set of movement objects and points Effect::Movements at it while a
 * MovementTable lives. Three of the objects are installed directly, and all nine can be found
 * through a lookup by name that throws for an unknown one. The destructor installs null pointers
 * and an empty lookup, not what was there before, so lifetimes of two tables must not overlap.
 */
#include "MovementTable.h"

#include <map>
#include <string>

#include "Effect/Movement/BuiltinMovements.h"
#include "Effect/Movement/Movements.h"
#include "System/Exception.h"

namespace TestSupport {

namespace {

// byName points at this object's own members, so a copy would still refer to the original.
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
    for (const Effect::MovementBase* m : std::initializer_list<const Effect::MovementBase*>{
             &noMove, &movieRange, &linearMove, &linearSpeed, &interpolationMove, &interpolationSpeed, &randomMove,
             &teleportationMove, &speedMove})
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
  Effect::Movements::install(
      &b.noMove, &b.movieRange, &b.linearSpeed, [&b](const std::wstring& name) -> const Effect::MovementBase& {
        auto it = b.byName.find(name);
        if (it == b.byName.end())
          throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
        return *it->second;
      });
}

MovementTable::~MovementTable() { Effect::Movements::install(nullptr, nullptr, nullptr, {}); }

} // namespace TestSupport
