#include "Effect/Movement/Movements.h"

#include "Effect/Movement/BuiltinMovements.h"
#include "System/Exception.h"

namespace Effect::Movements {

namespace {

struct Installed {
  const MovementBase* noMove = nullptr;
  const MovementBase* movieRange = nullptr;
  const MovementBase* linearSpeed = nullptr;
  Lookup lookup;
};

// A function-local static is built on first use, so code running during static initialisation can
// already call the accessors.
Installed& installed()
{
  static Installed state;
  return state;
}

// Stand-ins used while no registry is installed (items built before start-up finished).
const NoMove& fallbackNoMove()
{
  static const NoMove movement;
  return movement;
}

} // namespace

const MovementBase& noMove()
{
  const auto* m = installed().noMove;
  return m ? *m : fallbackNoMove();
}

const MovementBase& movieRange()
{
  static const MovieRange fallback;
  const auto* m = installed().movieRange;
  return m ? *m : fallback;
}

const MovementBase& linearSpeed()
{
  static const LinearSpeed fallback;
  const auto* m = installed().linearSpeed;
  return m ? *m : fallback;
}

const MovementBase& find(const std::wstring& name)
{
  const auto& state = installed();
  // Calling an empty std::function would throw std::bad_function_call, so the state is tested
  // first to report the program's own error.
  if (!state.lookup)
    throw System::makeException("Effect::EffectService::findMovement", "not found movement.");
  return state.lookup(name);
}

void install(const MovementBase* noMoveMovement, const MovementBase* movieRangeMovement,
             const MovementBase* linearSpeedMovement, Lookup lookup)
{
  auto& state = installed();
  state.noMove = noMoveMovement;
  state.movieRange = movieRangeMovement;
  state.linearSpeed = linearSpeedMovement;
  state.lookup = std::move(lookup);
}

} // namespace Effect::Movements
