#pragma once
// The item behind almost every slider: one value per point of its object (its start, each section
// boundary and its end) or a fixed number of values, a movement that turns the points into the
// value at any frame, the movement's parameters, an optional timing curve and three flags.
// Values are stored as integers equal to value x scale, scale = round(1 / step).
#include <functional>
#include <unordered_map>
#include <vector>

#include "Effect/Item/EffectItem.h"
#include "Render/SectionInfo.h"

namespace Effect {

class MovementBase;
class MovementDefine;
class EffectItemNumberGroup;

class EffectItemNumber : public EffectItem {
public:
  enum Flags : int32_t {
    kAcceleration = 1,   // "加速"
    kDeceleration = 2,   // "減速"
    kIgnoreSections = 4, // "中間点無視": the whole object counts as one section
  };
  // Anchor id that stands for every point the movement lets one edit.
  static constexpr int kAllPoints = 100000000;

  // Value an item had at a frame, captured before a section boundary is added.
  struct CapturedValue {
    double value = 0.0;
    int index = -1;
  };
  using CapturedValues = std::unordered_map<const EffectItemNumber*, CapturedValue>;
  using MovementFilter = std::function<void(std::vector<MovementDefine*>&)>;

  // default, minimum, maximum and step in display units.
  EffectItemNumber(ItemList* list, std::wstring name, double defaultValue, double minimum, double maximum, double step,
                   EffectItemKind kind = EffectItemKind::Number);

  void copyValue(const EffectItem& other) override;
  bool equals(const EffectItem& other) const override;
  std::unique_ptr<EffectItem> clone() const override;
  std::string toString() const override;
  void fromString(const std::string& text) override;
  void fromLegacyParameter(const std::string& value, const std::wstring& legacyKey, const wchar_t* effectName,
                           bool valueIsNumber) override;

  // Points.
  int pointCount() const { return static_cast<int>(points.size()); }
  double valueAt(int index) const; // index clamped to the points
  void setValue(double value, int index);
  bool addValue(double value, int index);
  void setMovement(const MovementBase* movement);
  int setPointCount(int count);
  void applyMovementFlags(int sectionCount);
  void applyMovementFlags(const Edit::Object& object);
  // The parameters a movement runs with: the movement's defaults when the item's list is not of
  // their length. The first form also stores them in the item; the second (for render threads,
  // which only read the item) leaves it as it is.
  const std::vector<double>& getMovementParams();
  const std::vector<double>& getMovementParams() const;
  void insertPoint(int position, const CapturedValues* overrides);
  void setPointValue(int position, const CapturedValues* overrides);
  int decimals() const; // decimals shown and written: floor(log10(scale))

  // Value at a frame, in display units.
  double getValue(const Render::ObjectContext& context) const;
  double getValueAtFrame(const Render::ObjectContext& context, int frame) const;
  double getValueAtSubframe(const Render::ObjectContext& context, double frame) const;
  double getSectionPosition(const Edit::Object& object, double frame) const;
  double evaluateCurve(double x) const;
  int32_t getRandomSeed() const;
  bool hasPointAtContext(const Render::ObjectContext& context) const;
  const EffectItemNumber& getGroupItem(int n) const;

  // On-preview handles: `anchor` is a section point or kAllPoints; `innerBoundaries` the number
  // of section boundaries of the object.
  void setAnchorValue(int anchor, int innerBoundaries, double value);
  bool addAnchorValue(int anchor, int innerBoundaries, double value);

  // The value text of a stored integer with `decimals` decimals ("-0.50" for -50 with 2).
  static std::string formatPoint(int32_t stored, int decimals);

  // What the item's row shows instead of a value and back: takes the value and whether it is a
  // step (a difference) rather than a position.
  using ValueConverter = std::function<double(double value, bool step)>;
  // Gives the item's row in the block the two conversions and the step of the shown values.
  // False when the block has no row for the item or no window installed the hook.
  bool setValueConverter(Component::EffectSetting& block, ValueConverter toText, ValueConverter fromText, double step);
  // Whether the object setting window shows play positions as frame numbers; false while no
  // window tells.
  static bool positionsShownAsFrames();
  struct RowHooks {
    bool (*setValueConverter)(EffectItemNumber& item, Component::EffectSetting& block, ValueConverter toText,
                              ValueConverter fromText, double step) = nullptr;
    bool (*positionsShownAsFrames)() = nullptr;
  };
  static void setRowHooks(const RowHooks& hooks);

  std::vector<int32_t> points;
  int32_t defaultValue;
  int32_t minimum;
  int32_t maximum;
  int32_t scale;
  const MovementBase* movement;
  std::vector<double> curve;
  std::vector<double> parameters;
  int32_t flags = 0;
  EffectItemNumberGroup* group = nullptr;
  MovementFilter movementFilter;
  uint8_t hasControl = 1;
  const wchar_t* zeroText = nullptr;

protected:
  struct Uninitialised {};
  EffectItemNumber(ItemList* list, const EffectItemNumber& other, Uninitialised);
  void copyNumber(const EffectItemNumber& other);
  Render::SectionInfo sectionAt(const Render::ObjectContext& context, int frame, double time) const;
  int anchorIndex(int anchor, int innerBoundaries) const;
};

} // namespace Effect
