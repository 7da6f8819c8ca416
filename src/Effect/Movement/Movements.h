#pragma once
// Process-wide access to the registered movements: the three the program names directly and the
// lookup by display name that value texts use. The registry installs both while it lives.
#include <functional>
#include <string>

namespace Effect {

class MovementBase;

namespace Movements {

using Lookup = std::function<const MovementBase&(const std::wstring& name)>;

// "移動無し": every new number item starts with it.
const MovementBase& noMove();
// "再生範囲": the play-position items of the movie, audio and scene inputs.
const MovementBase& movieRange();
// "直線移動(時間制御)": the position item of the time control.
const MovementBase& linearSpeed();

// The registered movement of that name; throws "not found movement." otherwise.
const MovementBase& find(const std::wstring& name);

// Installed by the registry once its movements are registered; an empty lookup uninstalls.
void install(const MovementBase* noMove, const MovementBase* movieRange, const MovementBase* linearSpeed,
             Lookup lookup);

} // namespace Movements
} // namespace Effect
