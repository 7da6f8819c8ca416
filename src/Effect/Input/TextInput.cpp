/*
 * Gives the text input its choice tables, finds script blocks in the text, and reacts to edits of
 * the object. An edit arrives in itemEvent, which drops the cached timeline name and hands over to
 * fitLength; that lays the text out without a render context and resizes the object to the time
 * the text takes to appear. The name is built again when getDisplayName is next asked for it, with
 * nameMutex_ guarding the cached string and its flag. The drawing code takes its edge, shadow and
 * anchor factors from the two tables here.
 */
#include "Effect/Input/TextInput.h"

#include <algorithm>
#include <cmath>

#include "Dialog/MessageBox.h"
#include "Edit/LayerEntry.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/Item/EffectEvent.h"
#include "Effect/Movement/MovementBase.h"
#include "Media/Text/TextDraw.h"
#include "System/File.h"
#include "System/FileName.h"
#include "Undo/UndoService.h"

namespace Effect {
namespace {

// Indexed by the value of the 文字装飾 item, so the rows must keep the order of decorationList: value
// 3 is edge 0.15 without shadow, value 1 is shadow 1 without edge.
const TextInput::Decoration kDecorations[] = {
    {0, 0, true},      {0, 1.0f, true},   {0, 0.5f, true},    {0.15f, 0, true},
    {0.075f, 0, true}, {0.225f, 0, true}, {0.075f, 0, false},
};

// Indexed by the alignment value, in the order of alignmentList. The anchors are fractions of the
// image size measured from its middle: with value 2 an image 200 wide gets centerX 200 * 0.5 =
// 100.
const TextInput::Alignment kAlignments[] = {
    {-0.5f, -0.5f, 0, false}, {0, -0.5f, 0.5f, false}, {0.5f, -0.5f, 1, false}, {-0.5f, 0, 0, false},
    {0, 0, 0.5f, false},      {0.5f, 0, 1, false},     {-0.5f, 0.5f, 0, false}, {0, 0.5f, 0.5f, false},
    {0.5f, 0.5f, 1, false},   {0.5f, -0.5f, 0, true},  {0.5f, 0, 0.5f, true},   {0.5f, 0.5f, 1, true},
    {0, -0.5f, 0, true},      {0, 0, 0.5f, true},      {0, 0.5f, 1, true},      {-0.5f, -0.5f, 0, true},
    {-0.5f, 0, 0.5f, true},   {-0.5f, 0.5f, 1, true},
};

} // namespace

const EffectItemSelect::SharedList& TextInput::decorationList()
{
  static const EffectItemSelect::SharedList list{
      {0, L"標準文字"},       {1, L"影付き文字"},     {2, L"影付き文字(薄)"}, {3, L"縁取り文字"},
      {4, L"縁取り文字(細)"}, {5, L"縁取り文字(太)"}, {6, L"縁取り文字(角)"},
  };
  return list;
}

const EffectItemSelect::SharedList& TextInput::alignmentList()
{
  static const EffectItemSelect::SharedList list{
      {0, L"左寄せ[上]"},     {1, L"中央揃え[上]"},   {2, L"右寄せ[上]"},     {3, L"左寄せ[中]"},
      {4, L"中央揃え[中]"},   {5, L"右寄せ[中]"},     {6, L"左寄せ[下]"},     {7, L"中央揃え[下]"},
      {8, L"右寄せ[下]"},     {9, L"縦書 上寄[右]"},  {10, L"縦書 中央[右]"}, {11, L"縦書 下寄[右]"},
      {12, L"縦書 上寄[中]"}, {13, L"縦書 中央[中]"}, {14, L"縦書 下寄[中]"}, {15, L"縦書 上寄[左]"},
      {16, L"縦書 中央[左]"}, {17, L"縦書 下寄[左]"},
  };
  return list;
}

const TextInput::Decoration& TextInput::decoration(int32_t value)
{
  return kDecorations[value >= 0 && value < int32_t(std::size(kDecorations)) ? value : 0];
}

const TextInput::Alignment& TextInput::alignment(int32_t value)
{
  return kAlignments[value >= 0 && value < int32_t(std::size(kAlignments)) ? value : 0];
}

bool TextInput::findScriptBlock(const std::wstring& text, size_t from, size_t& start, size_t& end)
{
  size_t open = text.find(L"<?", from);
  while (open != std::wstring::npos) {
    // The search for the end starts past the "<?", so "<?>" alone closes nothing. In "a<?=1?>b"
    // the block is [1, 7).
    size_t i = open + 2;
    for (; i < text.size() && text[i] != 0; ++i) {
      if (text[i] == L'?' && i + 1 < text.size() && text[i + 1] == L'>') {
        start = open;
        end = i + 2;
        return true;
      }
    }
    // The end was reached without a "?>", so a later "<?" could not be closed either.
    if (i >= text.size())
      return false;
    // a block opened before the NUL ends at it as well
    open = text.find(L"<?", i + 1);
  }
  return false;
}

// The option lists exist before the registry is filled.
namespace {
const bool builtEarly = (TextInput::decorationList(), TextInput::alignmentList(), true);
}

TextInput::TextInput() : EffectClass(L"テキスト", EffectType::Input, MediaType::Video)
{
  scriptInfo_.name = L"テキスト";
  // These four are the items itemEvent has work for: speed, text and fitObject bear on the fitted
  // length, perCharacter on which controls are shown.
  displaySpeed.notify = 1;
  text.notify = 1;
  perCharacter.notify = 1;
  fitObject.notify = 1;
}

std::wstring TextInput::makeDisplayName(const std::wstring& text)
{
  // counted in characters, so a pair of UTF-16 halves is never cut
  std::wstring name = text.size() > 100 ? text.substr(0, 100) + L"..." : text;
  for (wchar_t& c : name)
    if (c == L'\n')
      c = L'\u23CE';
    else if (c < 0x20)
      c = L' ';
  return name;
}

std::wstring TextInput::getDisplayName()
{
  if (text.text.empty())
    return EffectBase::getDisplayName();
  std::lock_guard<std::mutex> lock(nameMutex_);
  if (!nameCached_) {
    displayName_ = makeDisplayName(text.text);
    nameCached_ = true;
  }
  return displayName_;
}

bool TextInput::acceptsDroppedFile(const std::wstring& path) { return System::FileName::getExtension(path) == L"txt"; }

void TextInput::updateItemVisibility()
{
  // 移動座標上に表示 is read only when characters are drawn one by one, 自動スクロール only when the text is one
  // image, so just one of them has a control at a time.
  onPath.hasControl = perCharacter.value ? 1 : 0;
  autoScroll.hasControl = perCharacter.value ? 0 : 1;
}

bool TextInput::itemEvent(EffectEvent& event)
{
  switch (event.code) {
  case kItemChanged:
    if (event.item() == &perCharacter) {
      // 自動スクロール and 移動座標上に表示 trade their controls: the setting window is built again.
      if (event.section)
        event.section->notifyLayerEdited = true;
      event.rebuildPanels();
      return true;
    }
    {
      // The lock ends with this block, before the layout work of fitLength.
      std::lock_guard<std::mutex> lock(nameMutex_);
      nameCached_ = false;
    }
    return fitLength(event);
  case kStartFrameMoved:
  case kEndFrameMoved:
    return fitLength(event);
  case kFileDropped: {
    if (!event.path())
      return false;
    std::wstring content;
    if (!System::File::read(System::FileName::toExpandedPath(event.path()), content)) {
      Dialog::postError(L"ファイルの読み込みに失敗しました");
      return false;
    }
    EffectItemText::cutToMaxLength(content, "Effect::TextInput::itemEvent");
    text.text = std::move(content);
    std::lock_guard<std::mutex> lock(nameMutex_);
    nameCached_ = false;
    return true;
  }
  default:
    return false;
  }
}

bool TextInput::fitLength(EffectEvent& event)
{
  // An object with sections is left alone, as is one whose display speed moves: the layout below
  // reads the speed at its first point only, which stands for the whole object just when there is
  // no movement.
  if (!fitObject.value || !event.section || !event.object || !event.object->sections.empty())
    return false;
  if (!displaySpeed.movement || !displaySpeed.movement->name ||
      std::wstring(displaySpeed.movement->name) != L"移動無し")
    return false;
  // Without a context the raw text is measured, script blocks not run.
  auto layout = buildLayout(nullptr);
  if (!layout)
    return false;
  layout->beginLayout(false);
  bool more = true;
  // The last line makes layoutLine return false but still has to be pushed, so the test comes
  // after the body.
  while (more) {
    more = layout->layoutLine();
    layout->pushLine();
    layout->advanceLine();
  }
  const double c = layout->displayTime();
  if (!(c > 0))
    return false;
  Edit::UpdateSection& section = *event.section;
  Edit::Scene* scene = section.scene.get();
  if (!scene)
    return false;
  // Looked up again to get the owning pointer that the undo step and the section take; if another
  // object stands there, nothing is changed.
  auto object = scene->getLayerEntry(event.object->layerIndex).findObjectAt(event.object->startFrame);
  if (!object || object.get() != event.object)
    return false;
  const int rate = scene->videoRate > 0 ? scene->videoRate : 30;
  const int scale = scene->videoScale > 0 ? scene->videoScale : 1;
  // a huge wait ("<w1e30>") asks for more frames than a timeline holds
  const double wanted = std::round(rate * c / scale);
  // Clamped while still a double, since converting a value beyond int's range is undefined. At
  // rate 30, scale 1, 2.5 seconds give 75 frames; the least is 1.
  const int frames = int(std::clamp(wanted, 1.0, 10000000.0));
  // Recorded before fitObjectLength changes the object. Moves of the start or end frame open no
  // undo step here.
  if (event.code != kStartFrameMoved && event.code != kEndFrameMoved) {
    if (Undo::UndoService* undo = Undo::UndoService::Get()) {
      section.beginUndoStep();
      undo->pushObjectUpdate(object);
    }
  }
  section.updateLayers = true;
  section.notifyObjectEdited = true;
  section.editedObject = object;
  section.notifyLayerEdited = true;
  section.refreshTimeSetting = true;
  section.refreshColorSetting = true;
  scene->fitObjectLength(*object, frames, event.code == kStartFrameMoved);
  return true;
}

} // namespace Effect
