// What "テキスト" draws at a frame: the whole text as one image placed by its alignment point,
// optionally scrolled away over the object's length, or one object per character.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Effect/EffectService.h"
#include "Effect/Input/TextInput.h"
#include "Media/Gpu/ResourceBuffer.h"
#include "Media/Text/TextDraw.h"
#include "Plugin/Script/ScriptFrameBudget.h"
#include "Plugin/Script/ScriptPlugin.h"
#include "Plugin/Script/ScriptPluginInstance.h"
#include "Plugin/Script/ScriptService.h"
#include "Render/ObjectContext.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {
namespace {

void sceneRate(const Edit::Scene* scene, int& rate, int& scale)
{
  rate = scene && scene->videoRate > 0 ? scene->videoRate : 30;
  scale = scene && scene->videoScale > 0 ? scene->videoScale : 1;
}

bool findPresetColor(const std::wstring& name, Media::ColorF& color)
{
  EffectService* service = EffectService::Get();
  if (!service)
    return false;
  const PresetColorDefine* preset = service->getPaletteManager().findPresetColor(name);
  if (!preset)
    return false;
  color = preset->color;
  return true;
}

bool tooLarge(const Media::TextDraw& layout, double width, double height, const wchar_t* what)
{
  if (width <= Media::TextDraw::kMaxImageSide && height <= Media::TextDraw::kMaxImageSide)
    return false;
  if (layout.stoppedAtLimit())
    System::Log::warnWide("Effect::TextInput::inputVideo",
                          L"text image too large, not drawn (%ls past %.0f pixels after %d characters, the rest not "
                          L"laid out)",
                          what, Media::TextDraw::kMaxImageSide, layout.glyphCount());
  else
    System::Log::warnWide("Effect::TextInput::inputVideo", L"text image too large, not drawn (%ls %.0fx%.0f)", what,
                          width, height);
  return true;
}

// Every occurrence of search replaced, left to right, the text kept to at most keep characters.
void replaceAllKept(std::wstring& text, std::wstring_view search, const std::wstring& replacement, size_t keep)
{
  size_t pos = text.find(search);
  if (pos == std::wstring::npos)
    return;
  std::wstring out;
  size_t from = 0;
  for (; pos != std::wstring::npos && out.size() < keep; pos = text.find(search, from)) {
    out.append(text, from, pos - from).append(replacement);
    from = pos + search.size();
  }
  if (out.size() < keep)
    out.append(text, from);
  if (out.size() > keep)
    out.resize(keep);
  text = std::move(out);
}

} // namespace

std::unique_ptr<Media::TextDraw> TextInput::buildLayout(const Render::ObjectContext* context, const std::wstring* shown)
{
  const Decoration& d = decoration(decorationItem.value);
  const Alignment& a = alignment(alignmentItem.value);
  Media::TextDraw::Params p;
  p.text = shown ? *shown : text.text;
  const std::wstring* fontName = font.options ? font.options->findName(font.value) : nullptr;
  p.fontName = fontName ? *fontName : std::wstring();
  const auto first = context ? color.getColor(*context) : color.getColor();
  const auto second = decorationItem.value == 0 ? first : context ? edgeColor.getColor(*context) : edgeColor.getColor();
  p.first = {first[0], first[1], first[2], first[3]};
  p.second = {second[0], second[1], second[2], second[3]};
  if (context) {
    p.size = float(size.getValue(*context));
    p.displaySpeed = displaySpeed.getValue(*context);
    p.lineSpacing = float(lineSpacing.getValue(*context));
    p.charSpacing = float(charSpacing.getValue(*context));
    int rate = 30, scale = 1;
    sceneRate(context->scene, rate, scale);
    const int start = context->object ? context->object->startFrame : 0;
    // in this order: 15 x 1 / 30 is 0.5 exactly, 15 x (1 / 30) is not
    p.elapsed = (context->time - start) * scale / rate;
  } else {
    p.size = float(size.valueAt(0));
    p.displaySpeed = displaySpeed.valueAt(0);
    p.lineSpacing = float(lineSpacing.valueAt(0));
    p.charSpacing = float(charSpacing.valueAt(0));
    p.elapsed = 0;
  }
  p.outlineFactor = d.edge;
  p.shadowFactor = d.shadow;
  p.roundJoins = d.roundJoins;
  p.bold = bold.value != 0;
  p.italic = italic.value != 0;
  p.vertical = a.vertical;
  p.lineAlign = a.lineAlign;
  p.findColor = &findPresetColor;
  auto layout = std::make_unique<Media::TextDraw>(std::move(p));
  layout->perGlyph = perCharacter.value != 0;
  return layout;
}

std::wstring TextInput::expandScript(Render::ObjectContext& context, const std::wstring& block)
{
  try {
    std::wstring code = block;
    if (!code.empty() && code[0] == L'=')
      code = L"mes(" + code.substr(1) + L")";
    Plugin::ScriptService* scripts = Plugin::ScriptService::Get();
    if (!scripts) {
      noteCannotRun("Effect::TextInput::expandScript", "no script engine: Plugin::ScriptService not created.");
      return {};
    }
    auto engine = scripts->findScriptPlugin(nullptr);
    auto instance = engine->createEffectInstance(*this, context);
    instance->executeEffect(System::wideToUtf8(code));
    return instance->messageText;
  } catch (const Plugin::ScriptSkipped&) {
    return {}; // the frame's script time is spent: told once for the frame
  } catch (const std::exception& e) {
    System::Log::warn("Effect::TextInput::expandScript", "script exception: %s", e.what());
    return {};
  }
}

std::wstring TextInput::expandBlocks(const std::wstring& source, const BlockRunner& run)
{
  // Each block's text is replaced everywhere in the text as it stands, block after block, by what
  // its script printed. That is one pass: each block gives way to what the first run of its text
  // printed, as long as no "<?" can start a match elsewhere. A "<?" left in the text between the
  // blocks is followed by a NUL before any "?>", so it cannot; one that a block holds past its
  // start, that a printed text holds, or that a printed text makes with what lies before it can.
  // From there on the text is replaced block by block as it stands.
  std::wstring shown;
  if (source.find(L"<?") == std::wstring::npos) {
    shown = source;
    EffectItemText::cutToMaxLength(shown, "Effect::TextInput::expandText");
    return shown;
  }
  const std::wstring_view text = source;
  std::vector<std::pair<size_t, size_t>> blocks;
  bool regular = true;
  size_t start = 0, end = 0;
  for (size_t from = 0; findScriptBlock(source, from, start, end); from = end) {
    blocks.emplace_back(start, end);
    regular = regular && text.substr(start + 1, end - start - 1).find(L"<?") == std::wstring_view::npos;
  }
  const auto script = [&](size_t k) {
    return source.substr(blocks[k].first + 2, blocks[k].second - blocks[k].first - 4);
  };
  const auto block = [&](size_t k) { return text.substr(blocks[k].first, blocks[k].second - blocks[k].first); };

  // One character past the longest text is kept, so that the cut is seen; what lies further on
  // cannot reach the part that is kept.
  const size_t keep = EffectItemText::kMaxLength + 1;
  const auto append = [&](std::wstring_view piece, bool printed) {
    if (piece.empty() || shown.size() >= keep)
      return;
    if (!shown.empty() && shown.back() == L'<' && piece[0] == L'?')
      regular = false;
    piece = piece.substr(0, keep - shown.size());
    if (printed && piece.find(L"<?") != std::wstring_view::npos)
      regular = false;
    shown.append(piece);
  };
  std::unordered_map<std::wstring_view, size_t> firstRun; // block text -> its entry in printed
  std::vector<std::wstring> printed;                      // what each first run printed, as far as it is kept
  size_t k = 0, at = 0;                                   // the next block, the end of the text taken so far
  for (; k < blocks.size() && regular; ++k) {
    append(text.substr(at, blocks[k].first - at), false);
    at = blocks[k].first;
    if (!regular)
      break;
    std::wstring out = run(script(k));
    const auto [entry, first] = firstRun.try_emplace(block(k), printed.size());
    if (first)
      printed.push_back(out.substr(0, keep - std::min(keep, shown.size())));
    append(printed[entry->second], true);
    at = blocks[k].second;
  }
  if (k < blocks.size()) {
    // The text as it stands: what is done, then the blocks still to run, those whose text ran
    // already given way to what it printed.
    for (size_t j = k; j < blocks.size() && shown.size() < keep; ++j) {
      shown.append(text.substr(at, blocks[j].first - at));
      const auto found = firstRun.find(block(j));
      shown.append(found != firstRun.end() ? std::wstring_view(printed[found->second]) : block(j));
      at = blocks[j].second;
    }
    if (shown.size() < keep)
      shown.append(text.substr(at));
    if (shown.size() > keep)
      shown.resize(keep);
    printed.clear();
    for (; k < blocks.size(); ++k)
      replaceAllKept(shown, block(k), run(script(k)), keep);
  } else {
    append(text.substr(at), false);
  }
  EffectItemText::cutToMaxLength(shown, "Effect::TextInput::expandText");
  return shown;
}

std::wstring TextInput::expandText(Render::ObjectContext& context)
{
  const std::wstring source = text.text;
  return expandBlocks(source, [&](const std::wstring& block) { return expandScript(context, block); });
}

VideoImage TextInput::inputVideo(Render::ObjectContext& context)
{
  if (text.text.empty())
    return nullptr;
  const std::wstring shown = expandText(context);
  auto layout = buildLayout(&context, &shown);
  layout->drawLines(nullptr);
  if (perCharacter.value) {
    drawCharacters(context, *layout);
    return nullptr;
  }
  const double width = layout->imageWidth(), height = layout->imageHeight();
  if (!(width >= 1) || !(height >= 1) || layout->glyphCount() <= 0)
    return nullptr;
  if (tooLarge(*layout, width, height, L"text"))
    return nullptr;
  const Alignment& a = alignment(alignmentItem.value);
  context.view.centerX = float(width * a.anchorX);
  context.view.centerY = float(height * a.anchorY);
  if (!autoScroll.value)
    return VideoImage(layout->drawToBuffer().release());

  int rate = 30, scale = 1;
  sceneRate(context.scene, rate, scale);
  const int start = context.object ? context.object->startFrame : 0;
  const int end = context.object ? context.object->endFrame : 0;
  const double e = (context.time - start) * scale / rate;
  const double t = double(end - start + 1) * scale / rate;
  if (a.vertical) {
    const double w = std::round(width * e / t);
    if (w >= width)
      return nullptr;
    context.view.centerX = float((width - w) * a.anchorX);
    // the right-most columns, where vertical text begins, have scrolled away
    return VideoImage(layout->drawRegion(0, 0, uint32_t(width - w), uint32_t(height)).release());
  }
  const double w = std::round(height * e / t);
  if (w >= height)
    return nullptr;
  context.view.centerY = float((height - w) * a.anchorY);
  return VideoImage(layout->drawRegion(0, int32_t(w), uint32_t(width), uint32_t(height - w)).release());
}

void TextInput::drawCharacters(Render::ObjectContext& context, Media::TextDraw& layout)
{
  context.count = layout.glyphCount();
  const double sheetWidth = std::ceil(double(layout.sheetWidth)), sheetHeight = std::ceil(double(layout.sheetHeight));
  if (!(sheetWidth >= 1) || !(sheetHeight >= 1))
    return;
  if (tooLarge(layout, sheetWidth, sheetHeight, L"characters"))
    return;
  const double c = layout.imageWidth(), height = layout.imageHeight();
  const Alignment& a = alignment(alignmentItem.value);
  int rate = 30, scale = 1;
  sceneRate(context.scene, rate, scale);
  const bool path = onPath.value != 0;
  const float ox = float(-(0.5 + a.anchorX) * c), oy = float(-(0.5 + a.anchorY) * height);
  if (!path) {
    context.view.centerX = float(c * a.anchorX);
    context.view.centerY = float(height * a.anchorY);
  }
  double along = a.vertical ? height : c;
  if (along <= 1)
    along = 1000000;
  const float cross = a.vertical ? float(-(a.anchorX + 0.5) * c) : float(-(a.anchorY + 0.5) * height);
  const int start = context.object ? context.object->startFrame : 0;
  const int end = context.object ? context.object->endFrame : 0;

  layout.splitGlyphImages(
      [&](std::unique_ptr<Media::ResourceBuffer> image, int32_t index, float time, float x, float y, float z) {
        Render::ObjectContext piece = context;
        piece.index = index;
        piece.frameOffset = int(std::lround(rate * double(time) / scale));
        if (!path) {
          piece.view.x += ox + x;
          piece.view.y += oy + y;
          piece.view.z += z;
          piece.view.centerX = piece.view.centerY = piece.view.centerZ = 0;
        } else {
          const float iw = float(image->width()), ih = float(image->height());
          double f0, f1;
          float cx = x, cy = y;
          if (!a.vertical) {
            f0 = std::clamp(double(x) / along, 0.0, 1.0);
            f1 = std::clamp(double(iw + x) / along, 0.0, 1.0);
            cx = 0;
            cy = y + cross;
          } else {
            f0 = std::clamp(double(y) / along, 0.0, 1.0);
            f1 = std::clamp(double(ih + y) / along, 0.0, 1.0);
            cy = 0;
            cx = x + cross;
          }
          const auto viewAt = [&](double f) {
            Render::ObjectContext at = context;
            at.time = start + (end - start) * f;
            at.frame = int(std::floor(at.time));
            if (at.object)
              at.setCurrent(at.object);
            Effect::OutputView v;
            at.getOutputView(v);
            return v;
          };
          const OutputView p0 = viewAt(f0), p1 = viewAt(f1);
          float phi = 0;
          if (p1.x - p0.x != 0 || p1.y - p0.y != 0) {
            phi = std::atan2(p1.y - p0.y, p1.x - p0.x);
            if (!a.vertical) {
              const float r = cy;
              cx = -std::sin(phi) * r;
              cy = std::cos(phi) * r;
            } else {
              const float r = cx;
              cx = std::sin(phi) * r;
              cy = -std::cos(phi) * r;
              phi -= 1.5707964f;
            }
          }
          piece.view.x += p0.x + cx;
          piece.view.y += p0.y + cy;
          piece.view.z += p0.z + z;
          piece.view.rotationZ += phi * 57.295776f;
          piece.view.centerX = piece.view.centerY = piece.view.centerZ = 0;
          piece.flags[Render::ObjectContext::OwnPositionOff] = 1;
        }
        VideoImage shown = piece.applyVideoFilters(VideoImage(image.release()), nullptr, &context);
        if (shown)
          piece.outputImage(std::move(shown));
      });
  if (!path) {
    context.flags[Render::ObjectContext::DrawnInPieces] = 1;
    context.collectOutputAnchors(int(c), int(height));
  } else {
    context.flags[Render::ObjectContext::NoRectangle] = 1;
    context.collectOutputAnchors(0, 0);
  }
}

} // namespace Effect
