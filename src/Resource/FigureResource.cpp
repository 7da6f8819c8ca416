#include "Resource/FigureResource.h"

#include "System/FileName.h"

namespace Resource {

namespace {

struct Lists {
  std::vector<FigureResource::Figure> figures;
  Effect::EffectItemSelect::SharedList options;
  Lists()
  {
    for (const wchar_t* name : {L"背景", L"円", L"四角形", L"三角形", L"五角形", L"六角形", L"星型", L"ハート"})
      figures.push_back({name, {}});
    for (const auto& entry : System::FileName::listFiles(L"%Figure%/*.svg"))
      figures.push_back({System::FileName::getBaseName(entry.path), entry.path});
    for (size_t i = 0; i < figures.size(); ++i)
      options.addItem(static_cast<int32_t>(i), figures[i].name);
  }
};

const Lists& lists()
{
  static const Lists instance;
  return instance;
}

} // namespace

const std::vector<FigureResource::Figure>& FigureResource::getFigures() { return lists().figures; }

const Effect::EffectItemSelect::SharedList& FigureResource::getFigureList() { return lists().options; }

} // namespace Resource
