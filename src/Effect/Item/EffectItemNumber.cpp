/*
 * Stores a numeric setting as whole numbers in units of its step, one per point, and computes its
 * value at a frame through the movement it refers to. Values are multiplied by scale, rounded and
 * clamped on the way in, and divided by scale on the way out. Movement and flags decide how many
 * points there may be, so they are set before setPointCount runs. The movement receives section
 * info, which tells where in the object a frame lies. Editing by anchor first maps the anchor to a
 * point index.
 */
#include "Effect/Item/EffectItemNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Edit/File/ProjectConvert.h"
#include "Effect/Item/EffectItemNumberGroup.h"
#include "Effect/Movement/MovementBase.h"
#include "Effect/Movement/Movements.h"
#include "Effect/Movement/ObjectFrames.h"
#include "Render/ObjectContext.h"
#include "System/Exception.h"
#include "System/Text.h"

namespace Effect {

namespace {

// A stored value clamped to the range in double, so that a value far outside the 32-bit range
// clamps instead of wrapping; one that is not a number gives `fallback`.
int32_t clampStored(double stored, int32_t minimum, int32_t maximum, int32_t fallback)
{
  // std::clamp would let such a value through, and its conversion to an integer is undefined.
  if (std::isnan(stored))
    return fallback;
  return static_cast<int32_t>(std::clamp(stored, static_cast<double>(minimum), static_cast<double>(maximum)));
}

// A range limit, default or scale of a definition in stored units: rounded half away from zero
// and kept in 32 bits (a script header may give any number); not a number gives 0.
int32_t toStoredLimit(double value)
{
  return clampStored(std::round(value), std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0);
}

// round(value x scale), half away from zero, clamped to the range.
int32_t toStored(double value, int32_t scale, int32_t minimum, int32_t maximum, int32_t fallback)
{
  return clampStored(std::round(value * scale), minimum, maximum, fallback);
}

// A list of decimal numbers; "nan", "inf" or hexadecimal would reach the curve solver and the
// rendered value, so anything but a finite decimal refuses the text.
std::vector<double> parseList(const std::string& text)
{
  std::vector<double> values;
  for (const auto& piece : System::splitString(text, ',')) {
    double value = 0;
    if (!System::parseDecimal(piece, value))
      throw System::makeException("Effect::EffectItemNumber::fromString", "invalid effect parameter.");
    values.push_back(value);
  }
  return values;
}

void appendList(std::string& text, const std::vector<double>& values)
{
  text += '|';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i)
      text += ',';
    text += System::toExactNumberText(values[i]);
  }
}

} // namespace

// A step of 0.01 with a maximum of 100 gives a scale of 100 and a stored maximum of 10000. The
// step must not be zero; the scale is kept at 1 or more because values are divided by it.
EffectItemNumber::EffectItemNumber(ItemList* list, std::wstring name, double defaultValue, double minimum,
                                   double maximum, double step, EffectItemKind kind)
    : EffectItem(list, kind, std::move(name)), defaultValue(toStoredLimit(defaultValue / step)),
      minimum(toStoredLimit(minimum / step)), maximum(toStoredLimit(maximum / step)),
      scale(std::max<int32_t>(1, toStoredLimit(1.0 / step))), movement(nullptr)
{
  // movement is null just until this call; the other methods use it without a test.
  setMovement(&Movements::noMove());
}

// Takes over the definition but leaves points, curve, parameters and flags to the caller; clone
// fills them in with copyNumber.
EffectItemNumber::EffectItemNumber(ItemList* list, const EffectItemNumber& other, Uninitialised)
    : EffectItem(list, other.kind, other.name), defaultValue(other.defaultValue), minimum(other.minimum),
      maximum(other.maximum), scale(other.scale), movement(other.movement)
{}

void EffectItemNumber::copyNumber(const EffectItemNumber& other)
{
  // Group, movement filter and display settings are not copied here, so copyValue leaves them
  // alone; clone copies them itself.
  points = other.points;
  defaultValue = other.defaultValue;
  minimum = other.minimum;
  maximum = other.maximum;
  scale = other.scale;
  movement = other.movement;
  curve = other.curve;
  parameters = other.parameters;
  flags = other.flags;
}

void EffectItemNumber::copyValue(const EffectItem& other) { copyNumber(sameItem<EffectItemNumber>(other)); }

bool EffectItemNumber::equals(const EffectItem& other) const
{
  const auto& o = sameItem<EffectItemNumber>(other);
  // The definition counts as well as the values, and movements are compared by address.
  return points == o.points && curve == o.curve && parameters == o.parameters && defaultValue == o.defaultValue &&
         minimum == o.minimum && maximum == o.maximum && scale == o.scale && movement == o.movement && flags == o.flags;
}

std::unique_ptr<EffectItem> EffectItemNumber::clone() const
{
  std::unique_ptr<EffectItemNumber> item(new EffectItemNumber(nullptr, *this, Uninitialised{}));
  item->copyBase(*this);
  item->copyNumber(*this);
  // The clone refers to the group without being added to its members, so getGroupItem on it
  // returns the clone itself until it is.
  item->group = group;
  item->movementFilter = movementFilter;
  item->hasControl = hasControl;
  item->zeroText = zeroText;
  return item;
}

int EffectItemNumber::decimals() const
{
  // Counts the factors of ten in the scale: 100 gives 2 decimals, 1 gives none, and 50 gives 1.
  int d = 0;
  for (int32_t s = scale; s >= 10; s /= 10)
    ++d;
  return d;
}

std::string EffectItemNumber::formatPoint(int32_t stored, int decimals)
{
  // Widened first, because the magnitude of the smallest 32-bit value does not fit in 32 bits.
  const int64_t magnitude = std::llabs(static_cast<int64_t>(stored));
  std::string digits = std::to_string(magnitude);
  // Zeros are added until a digit stands before the point: 5 with 2 decimals becomes "005" and
  // then "0.05", and -5 gives "-0.05".
  if (static_cast<int>(digits.size()) < decimals + 1)
    digits.insert(0, decimals + 1 - digits.size(), '0');
  if (decimals > 0)
    digits.insert(digits.size() - decimals, 1, '.');
  if (stored < 0)
    digits.insert(0, 1, '-');
  return digits;
}

std::string EffectItemNumber::toString() const
{
  const int d = decimals();
  std::string text;
  // The name is compared too, so another movement object with the same name is also written as a
  // plain number.
  if (movement == &Movements::noMove() || std::wstring(movement->name) == Movements::noMove().name) {
    text = formatPoint(points.empty() ? defaultValue : points[0], d);
  } else {
    for (int32_t point : points) {
      text += formatPoint(point, d);
      text += ',';
    }
    text += System::wideToUtf8(movement->name);
    text += ',';
    text += std::to_string(flags);
  }
  // Parameters come before the curve, the order fromString expects. Both are left out when empty.
  if (!parameters.empty())
    appendList(text, parameters);
  if (!curve.empty())
    appendList(text, curve);
  return text;
}

void EffectItemNumber::fromString(const std::string& text)
{
  // Everything is parsed before the item changes, so a broken text leaves the item as it was.
  const auto parts = System::splitString(text, '|');
  const auto fields = System::splitString(parts[0], ',');
  // The last two fields are the movement's name and the flags, and those before them are point
  // values: two values make four fields. A single field is a plain number without movement.
  if (fields.size() >= 2) {
    const size_t count = fields.size() - 2;
    if (count == 0)
      throw System::makeException("Effect::EffectItemNumber::fromString", "invalid effect parameter.");
    const MovementBase& found = Movements::find(System::utf8ToWide(fields[fields.size() - 2].c_str()));
    const int32_t newFlags = std::stoi(fields.back());
    std::vector<double> values;
    for (size_t i = 0; i < count; ++i)
      values.push_back(std::stod(fields[i]));
    std::vector<double> newParameters, newCurve;
    if (parts.size() > 1) {
      // The first part after the fields holds the parameters if the movement has any by default;
      // otherwise it is the curve.
      size_t curvePart = 1;
      if (!found.defaultParameters.empty()) {
        newParameters = parseList(parts[1]);
        curvePart = 2;
      }
      if (found.offersCurve && curvePart < parts.size())
        newCurve = parseList(parts[curvePart]);
    }
    movement = &found;
    curve = std::move(newCurve);
    parameters = std::move(newParameters);
    flags = newFlags;
    // The count is settled after movement and flags because it depends on them. It may come out
    // lower than the number of values, and setValue then ignores the surplus.
    setPointCount(static_cast<int>(count));
    for (size_t i = 0; i < values.size(); ++i)
      setValue(values[i], static_cast<int>(i));
    return;
  }
  const double value = std::stod(fields[0]);
  movement = &Movements::noMove();
  curve.clear();
  flags = 0;
  // setValue needs an existing point to write to, and keeps its default if the text was not a
  // number.
  points.assign(1, defaultValue);
  setValue(value, 0);
}

void EffectItemNumber::fromLegacyParameter(const std::string& value, const std::wstring& legacyKey,
                                           const wchar_t* effectName, bool valueIsNumber)
{
  // A legacy value text carries a movement number where the current form names the movement.
  fromString(valueIsNumber ? value : Edit::ProjectConvert::convertTrackMode(value));
}

double EffectItemNumber::valueAt(int index) const
{
  if (points.empty())
    throw System::makeException("Effect::EffectItemNumber::clampValueIndex", "item value index out of range.");
  // An index outside the list reads the nearest end point; just an empty list is an error.
  const int i = std::clamp(index, 0, pointCount() - 1);
  return static_cast<double>(points[i]) / scale;
}

void EffectItemNumber::setValue(double value, int index)
{
  if (index < 0 || index >= pointCount())
    return;
  // A value that is not a number keeps the point as it is.
  points[index] = toStored(value, scale, minimum, maximum, points[index]);
}

bool EffectItemNumber::addValue(double value, int index)
{
  if (index < 0 || index >= pointCount())
    return false;
  // The sum is formed in double, so it clamps instead of overflowing. With scale 100 and a maximum
  // of 10000, adding 0.5 to 9990 gives 10000 and true; adding it again gives false.
  const int32_t next = clampStored(points[index] + std::round(value * scale), minimum, maximum, points[index]);
  const bool changed = next != points[index];
  points[index] = next;
  return changed;
}

void EffectItemNumber::setMovement(const MovementBase* newMovement)
{
  movement = newMovement;
  // Points are adjusted here just for a fixed count, with new ones taking the default. For other
  // movements the caller follows up with setPointCount.
  if (movement->hasFixedPointCount())
    points.resize(movement->pointCount, defaultValue);
}

int EffectItemNumber::setPointCount(int count)
{
  int wanted = count;
  // A movement's fixed count wins over the ignore-sections flag, which wins over the requested
  // count.
  if (movement->hasFixedPointCount())
    wanted = movement->pointCount;
  else if (flags & kIgnoreSections)
    wanted = 2;
  wanted = std::max(wanted, 1);
  if (points.empty())
    points.push_back(defaultValue);
  // Removing the last but one keeps both ends: {1, 2, 3, 4} cut to 2 points becomes {1, 2, 4} and
  // then {1, 4}. The list has at least 2 points here because wanted is at least 1.
  while (pointCount() > wanted)
    points.erase(points.end() - 2);
  // New points repeat the last one, so the end value stays the same.
  while (pointCount() < wanted)
    points.push_back(points.back());
  return pointCount();
}

void EffectItemNumber::applyMovementFlags(int sectionCount)
{
  // Sets or clears one flag and refits the points if it changed, since the ignore-sections flag
  // alters the permitted count. Three sections need four points, hence sectionCount + 1.
  const auto apply = [&](int32_t bit, bool on) {
    const int32_t next = on ? (flags | bit) : (flags & ~bit);
    if (next != flags) {
      flags = next;
      setPointCount(sectionCount + 1);
    }
  };
  apply(kAcceleration, movement->acceleration == 1);
  apply(kDeceleration, movement->deceleration == 1);
  apply(kIgnoreSections, movement->sections >= 1);
  // Any curve and parameters the item had are replaced, so the new movement must be set before
  // this call.
  curve = movement->defaultCurve;
  parameters = movement->defaultParameters;
}

void EffectItemNumber::applyMovementFlags(const Edit::Object& object)
{
  // Inner boundaries cut the object into one section more than their number.
  applyMovementFlags(ObjectFrames::of(&object).boundaryCount() + 1);
}

const std::vector<double>& EffectItemNumber::getMovementParams()
{
  // A different size means the parameters were not made for this movement, so its defaults are
  // stored in their place.
  if (parameters.size() != movement->defaultParameters.size())
    parameters = movement->defaultParameters;
  return parameters;
}

const std::vector<double>& EffectItemNumber::getMovementParams() const
{
  // The const form applies the same test but hands out the defaults without storing them.
  return parameters.size() == movement->defaultParameters.size() ? parameters : movement->defaultParameters;
}

void EffectItemNumber::insertPoint(int position, const CapturedValues* overrides)
{
  // With a fixed count or ignored sections, points do not correspond to boundaries, so none is
  // inserted.
  if (movement->hasFixedPointCount() || (flags & kIgnoreSections))
    return;
  int32_t stored = defaultValue;
  if (overrides) {
    const auto it = overrides->find(this);
    if (it != overrides->end()) {
      // A captured value replaces the default, and its index replaces the given position unless it
      // is -1.
      stored = toStored(it->second.value, scale, minimum, maximum, defaultValue);
      if (it->second.index != -1)
        position = it->second.index;
    }
  }
  // The new point goes after the position: position 0 in {a, b} gives {a, new, b}, and -1 puts it
  // first. Positions beyond the end append.
  const int at = std::clamp(position + 1, 0, pointCount());
  points.insert(points.begin() + at, stored);
}

void EffectItemNumber::setPointValue(int position, const CapturedValues* overrides)
{
  if (movement->hasFixedPointCount() || (flags & kIgnoreSections) || points.empty())
    return;
  int32_t stored = defaultValue;
  if (overrides) {
    const auto it = overrides->find(this);
    // Here just the captured value counts; the point is chosen by the position given.
    if (it != overrides->end())
      stored = toStored(it->second.value, scale, minimum, maximum, defaultValue);
  }
  points[std::clamp(position, 0, pointCount() - 1)] = stored;
}

Render::SectionInfo EffectItemNumber::sectionAt(const Render::ObjectContext& context, int frame, double time) const
{
  const ObjectFrames object = ObjectFrames::of(context);
  Render::SectionInfo section;
  // The object is treated as one section. With start 10, end 110 and time 35, the offset is 25,
  // the length 100 and the position 0.25. A length of at least 1 avoids dividing by zero.
  if (flags & kIgnoreSections) {
    section.index = 0;
    section.count = 1;
    section.offset = time - object.start;
    section.length = std::max(1, object.end - object.start);
    section.position = section.offset / section.length;
    return section;
  }
  // Stands in for the boundary list of an object that has none.
  static const std::vector<int> none;
  Render::calcSectionInfo(section, object.start, object.end, object.boundaries ? *object.boundaries : none, frame,
                          time);
  return section;
}

double EffectItemNumber::getValue(const Render::ObjectContext& context) const
{
  // The context's section follows the object's boundaries, so an item that ignores them needs its
  // own section info.
  if (flags & kIgnoreSections)
    return movement->getValue(*this, sectionAt(context, context.frame, context.time), context);
  return movement->getValue(*this, context.section, context);
}

double EffectItemNumber::getValueAtFrame(const Render::ObjectContext& context, int frame) const
{
  // The context's section belongs to the context's frame, so it is computed anew for another one.
  return movement->getValue(*this, sectionAt(context, frame, frame), context);
}

double EffectItemNumber::getValueAtSubframe(const Render::ObjectContext& context, double frame) const
{
  // The whole frame selects the section and the fraction stays in the time: 12.6 passes frame 12
  // and time 12.6.
  return movement->getValue(*this, sectionAt(context, static_cast<int>(std::floor(frame)), frame), context);
}

double EffectItemNumber::getSectionPosition(const Edit::Object& object, double frame) const
{
  const ObjectFrames frames = ObjectFrames::of(&object);
  if (flags & kIgnoreSections)
    return (frame - frames.start) / std::max(1, frames.end - frames.start);
  static const std::vector<int> none;
  Render::SectionInfo section;
  Render::calcSectionInfo(section, frames.start, frames.end, frames.boundaries ? *frames.boundaries : none,
                          static_cast<int>(std::floor(frame)), frame);
  // The whole part is the section and the rest the way through it: 2.5 is halfway through the
  // third section. With ignored sections the result instead runs from 0 to 1 over the object.
  return section.index + section.offset / section.length;
}

double EffectItemNumber::evaluateCurve(double x) const
{
  const size_t n = curve.size();
  // Without a usable curve the progress stays linear.
  if (!movement->offersCurve || n == 0 || n % 4 != 0)
    return x;
  // Four numbers are the two handles of one curve from (0, 0) to (1, 1): the first is measured
  // from the start, the second back from the end. The solver finds the t at which the curve
  // reaches x, and the height is taken there. With four zeros both coordinates run alike, so x
  // comes back.
  if (n == 4) {
    const double a = curve[0], b = curve[1], c = curve[2], e = curve[3];
    const double t = System::solveCubicBezier(0.0, a, 1.0 - c, 1.0, x, 1e-6);
    const double u = 1.0 - t;
    return 3 * t * u * u * b + 3 * t * t * u * (1.0 - e) + t * t * t;
  }
  // A longer list holds four numbers per key: its x, its y and a handle offset. The offset is
  // added on the side leaving the key and subtracted on the side arriving at it.
  const size_t keys = n / 4;
  const auto X = [&](size_t j) { return curve[j * 4]; };
  const auto Y = [&](size_t j) { return curve[j * 4 + 1]; };
  const auto U = [&](size_t j) { return curve[j * 4 + 2]; };
  const auto V = [&](size_t j) { return curve[j * 4 + 3]; };
  size_t j = 0;
  // Written as a negation so that an x that is not a number runs to the end and gives the last
  // key's height, as an x beyond the last key does.
  while (j + 1 < keys && !(x <= X(j + 1)))
    ++j;
  if (j + 1 >= keys)
    return Y(keys - 1);
  const double t = System::solveCubicBezier(X(j), X(j) + U(j), X(j + 1) - U(j + 1), X(j + 1), x, 1e-6);
  const double u = 1.0 - t;
  return u * u * u * Y(j) + 3 * t * u * u * (Y(j) + V(j)) + 3 * t * t * u * (Y(j + 1) - V(j + 1)) +
         t * t * t * Y(j + 1);
}

int32_t EffectItemNumber::getRandomSeed() const
{
  // The hash runs over the name's UTF-16 code units, low byte first, as stored files expect.
  uint64_t h = 0xcbf29ce484222325ull;
  const auto feed = [&](uint16_t unit) {
    for (uint8_t byte : {static_cast<uint8_t>(unit & 0xff), static_cast<uint8_t>(unit >> 8)}) {
      h ^= byte;
      h *= 0x100000001b3ull;
    }
  };
  for (char16_t unit : System::toUtf16(name))
    feed(static_cast<uint16_t>(unit));
  // The seed depends on name, scale and range but not on the points, so editing values keeps the
  // random sequence. Changing how these are combined would alter the seeds of existing items. The
  // arithmetic is unsigned so that overflow wraps.
  const uint32_t s =
      ((((static_cast<uint32_t>(scale) << 8) ^ static_cast<uint32_t>(maximum)) << 8) ^ static_cast<uint32_t>(h >> 32) ^
       static_cast<uint32_t>(minimum) ^ static_cast<uint32_t>(h & 0xffffffffu));
  return static_cast<int32_t>(s);
}

bool EffectItemNumber::hasPointAtContext(const Render::ObjectContext& context) const
{
  const ObjectFrames object = ObjectFrames::of(context);
  const Render::SectionInfo& section = context.section;
  // The boundary the frame stands on: 0 for the start, then the inner ones, then the end. It stays
  // -1 between boundaries, where just an item with fewer than two points answers true.
  int a = -1;
  if (context.frame == object.end)
    a = object.boundaryCount() + 1; // the end point
  else if (section.offset == 0.0)
    a = section.index;
  if (a < 0)
    return pointCount() < 2;
  if (a == 0 || a > object.boundaryCount())
    return true;
  // An inner boundary has its own point when there is one per boundary plus both ends: with 2
  // inner boundaries that takes 4 points.
  return pointCount() <= 1 || pointCount() == object.boundaryCount() + 2;
}

const EffectItemNumber& EffectItemNumber::getGroupItem(int n) const
{
  // Callers get a usable item in any case: this one stands in when there is no linked partner.
  if (!group || !group->linked || group->members.empty())
    return *this;
  const auto& members = group->members;
  const auto it = std::find(members.begin(), members.end(), this);
  if (it == members.end())
    return *this;
  const size_t size = members.size();
  // Counts on from this item and wraps around: from the second of three members, n = 2 leads to
  // the first.
  const size_t at = (static_cast<size_t>(it - members.begin()) + static_cast<size_t>(n)) % size;
  const EffectItemNumber* other = members[at];
  // A partner with another movement or other flags does not interpolate alike, so it is not handed
  // out.
  if (other->movement != movement || other->flags != flags)
    return *this;
  return *other;
}

int EffectItemNumber::anchorIndex(int anchor, int innerBoundaries) const
{
  if (pointCount() == 1 || anchor <= 0)
    return 0;
  // With 2 inner boundaries and 4 points, anchors 0 to 3 map to themselves. With just 2 points,
  // anchors 1 and 2 give -1, meaning no point there, and anchor 3 gives the last point, 1.
  if (anchor <= innerBoundaries)
    return pointCount() == innerBoundaries + 2 ? anchor : -1;
  return pointCount() - 1;
}

void EffectItemNumber::setAnchorValue(int anchor, int innerBoundaries, double value)
{
  // Tested before the mapping, since this value stands for the whole list and not for one
  // boundary.
  if (anchor == kAllPoints) {
    for (int i = 0; i < pointCount(); ++i)
      if (movement->canEditPoint(*this, i))
        setValue(value, i);
    return;
  }
  const int index = anchorIndex(anchor, innerBoundaries);
  // The movement has the last word on which points may be edited; a refused point is skipped
  // silently.
  if (index >= 0 && movement->canEditPoint(*this, index))
    setValue(value, index);
}

bool EffectItemNumber::addAnchorValue(int anchor, int innerBoundaries, double value)
{
  // Reports whether a stored value really moved, so adding to a point already at its limit gives
  // false. The |= below still runs addValue for the remaining points after one has changed.
  bool changed = false;
  if (anchor == kAllPoints) {
    for (int i = 0; i < pointCount(); ++i)
      if (movement->canEditPoint(*this, i))
        changed |= addValue(value, i);
    return changed;
  }
  const int index = anchorIndex(anchor, innerBoundaries);
  if (index >= 0 && movement->canEditPoint(*this, index))
    changed = addValue(value, index);
  return changed;
}

namespace {
// One set of hooks serves all number items. Each hook is tested before its call, so items work
// before setRowHooks has run.
EffectItemNumber::RowHooks g_rowHooks;
} // namespace

void EffectItemNumber::setRowHooks(const RowHooks& hooks) { g_rowHooks = hooks; }

bool EffectItemNumber::setValueConverter(Component::EffectSetting& block, ValueConverter toText,
                                         ValueConverter fromText, double step)
{
  // False also means that no hook is installed, in which case the converters are dropped.
  return g_rowHooks.setValueConverter &&
         g_rowHooks.setValueConverter(*this, block, std::move(toText), std::move(fromText), step);
}

bool EffectItemNumber::positionsShownAsFrames()
{
  return g_rowHooks.positionsShownAsFrames && g_rowHooks.positionsShownAsFrames();
}

} // namespace Effect
