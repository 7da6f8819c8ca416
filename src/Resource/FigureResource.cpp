/*
 * Builds the figure list and its matching option list together, once, and hands out references
 * that hold for the rest of the process. SVG files added to the folder after the first use are not
 * seen.
 */
#include "Resource/FigureResource.h"

#include "Resource/PathData.h"
#include "System/FileName.h"

namespace Resource {

namespace {

struct Lists {
  std::vector<FigureResource::Figure> figures;
  Effect::EffectItemSelect::SharedList options;
  Lists()
  {
    using P = PathData;
    // The order is the numbering: these take positions 0 to 7, and the first SVG file gets 8.
    const struct {
      const wchar_t* name;
      P::Builtin path;
      int kind;
    } builtins[] = {{L"背景", P::Square, FigureResource::Background},
                    {L"円", P::Circle, FigureResource::CircleKind},
                    {L"四角形", P::Square, FigureResource::SquareKind},
                    {L"三角形", P::Triangle, 0},
                    {L"五角形", P::Pentagon, 0},
                    {L"六角形", P::Hexagon, 0},
                    {L"星型", P::Star, 0},
                    {L"ハート", P::Heart, 0}};
    for (const auto& b : builtins)
      figures.push_back({b.name, {}, &P::builtin(b.path), b.kind});
    for (const auto& entry : System::FileName::listFiles(L"%Figure%/*.svg"))
      figures.push_back({System::FileName::getBaseName(entry.path), entry.path, nullptr, FigureResource::Shape});
    // Runs after both loops, so that an option's value is the index of its figure in the finished
    // vector.
    for (size_t i = 0; i < figures.size(); ++i)
      options.addItem(static_cast<int32_t>(i), figures[i].name);
  }
};

const Lists& lists()
{
  // Initialisation of a local static is thread-safe, so concurrent first calls still build the
  // lists once.
  static const Lists instance;
  return instance;
}

} // namespace

const std::vector<FigureResource::Figure>& FigureResource::getFigures() { return lists().figures; }

const Effect::EffectItemSelect::SharedList& FigureResource::getFigureList() { return lists().options; }

} // namespace Resource
