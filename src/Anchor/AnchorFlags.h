#pragma once
// The flag bits of a handle (Anchor::AnchorItem::flags) that the handle code and the effects test.
#include <cstdint>

namespace Anchor::AnchorFlags {

constexpr std::uint32_t kScriptIn = 0x1, kScriptOut = 0x2;         // a script's "in" / "out" point
constexpr std::uint32_t kAxisX = 0x4, kAxisY = 0x8, kAxisZ = 0x10; // line handle of an axis
constexpr std::uint32_t kObjectHandle = 0x8000;                    // shows a hover tooltip
constexpr std::uint32_t kSelectable = 0x10000;                     // a press selects, a drag moves all
constexpr std::uint32_t kIconColumn = 0x20000;                     // stacked at the right edge
constexpr std::uint32_t kClickOnly = 0x40000;                      // a press starts no drag
constexpr std::uint32_t kSectionPoint = 0x80000;                   // a section point of the object
constexpr std::uint32_t kSizeHandle = 0x200000;                    // corner handle
constexpr std::uint32_t kInputSize = 0x400000;                     // edits the input's size
constexpr std::uint32_t kScriptPoint2D = 0x800000;                 // a script's point of x, y
constexpr std::uint32_t kScriptPoint3D = 0x1000000;                // a script's point of x, y, z
constexpr std::uint32_t kSnaps = 0x2000000;                        // snaps when dragged
constexpr std::uint32_t kSnapTarget = 0x4000000;                   // its snap points are targets
constexpr std::uint32_t kNeverDrawn = 0x8000000;
constexpr std::uint32_t kNeverHit = 0x10000000;
constexpr std::uint32_t kSelectedOnly = 0x20000000; // drawn only as a selected object's handle
constexpr std::uint32_t kNoAxisLock = 0x40000000;   // ignores the Shift lock

} // namespace Anchor::AnchorFlags
