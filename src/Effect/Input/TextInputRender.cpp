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
  // printed, as long as no block's text is found elsewhere by then. A block's text starts with
  // "<?" and ends at the first "?>" past it, so it is found only from a "<?" up to the next "?>".
  // A "<?" left between the blocks has a NUL before any "?>", so it never is; one inside a
  // block, in a printed text, or made by a printed text with what lies beside it may be. The
  // pass keeps those marks and, once a "?>" closes them, looks their text up among the blocks'
  // texts (only as far back as the longest block). A block ending in another block's text, or a
  // closed mark that is one, makes the text be replaced block by block as it stands, from the
  // first block where such a mark could be.
  std::wstring shown;
  if (source.find(L"<?") == std::wstring::npos) {
    shown = source;
    EffectItemText::cutToMaxLength(shown, "Effect::TextInput::expandText");
    return shown;
  }
  const std::wstring_view text = source;
  std::vector<std::pair<size_t, size_t>> blocks;
  bool regular = true; // no block holds a "<?" past its start
  size_t start = 0, end = 0;
  for (size_t from = 0; findScriptBlock(source, from, start, end); from = end) {
    blocks.emplace_back(start, end);
    regular = regular && text.substr(start + 1, end - start - 1).find(L"<?") == std::wstring_view::npos;
  }
  const auto script = [&](size_t k) {
    return source.substr(blocks[k].first + 2, blocks[k].second - blocks[k].first - 4);
  };
  const auto block = [&](size_t k) { return text.substr(blocks[k].first, blocks[k].second - blocks[k].first); };

  // The blocks' texts by a hash that a backward scan extends one character at a time.
  constexpr uint64_t kBase = 1000003;
  const auto keyOf = [](uint64_t hash, size_t length) { return hash ^ (uint64_t(length) * 0x9E3779B97F4A7C15ull); };
  std::unordered_multimap<uint64_t, std::wstring_view> texts;
  size_t longest = 0;
  const auto isBlockText = [&](uint64_t hash, std::wstring_view piece) {
    for (auto [at, last] = texts.equal_range(keyOf(hash, piece.size())); at != last; ++at)
      if (at->second == piece)
        return true;
    return false;
  };
  for (size_t k = 0; k < blocks.size(); ++k) {
    uint64_t hash = 0;
    for (wchar_t c : block(k))
      hash = hash * kBase + uint64_t(c);
    if (!isBlockText(hash, block(k)))
      texts.emplace(keyOf(hash, block(k).size()), block(k));
    longest = std::max(longest, block(k).size());
  }
  // A "<?" inside a block whose text up to the block's end is another block's text; or one
  // whose "?" is that of the block's "?>", which reaches past the block.
  bool onePass = true;
  for (size_t k = 0; k < blocks.size() && onePass && !regular; ++k) {
    const auto [first, last] = blocks[k];
    uint64_t hash = 0, power = 1;
    for (size_t q = last; q-- > first + 1 && onePass;) {
      hash += uint64_t(text[q]) * power;
      power *= kBase;
      if (text[q] == L'<' && text[q + 1] == L'?')
        onePass = q + 3 != last && !isBlockText(hash, text.substr(q, last - q));
    }
  }

  // One character past the longest text is kept, so that the cut is seen; what lies further on
  // cannot reach the part that is kept.
  const size_t keep = EffectItemText::kMaxLength + 1;
  std::vector<size_t> open; // the "<?" in shown that no "?>" closed yet
  bool found = false;       // a closed one is a block's text
  // Set from the first block where such a mark could be: only printed texts make marks that a
  // "?>" can close (those between the blocks meet a NUL first).
  bool marked = !regular;
  const auto close = [&](size_t i) {
    // the "?>" at i closes every open mark but one whose "?" is this one's
    const size_t stop = i + 2, lowest = stop > longest ? stop - longest : 0;
    const size_t kept = !open.empty() && open.back() + 2 > i ? 1 : 0;
    uint64_t hash = 0, power = 1;
    size_t q = stop;
    for (size_t n = open.size() - kept; n-- > 0 && open[n] >= lowest && marked && !found;) {
      for (; q > open[n]; power *= kBase)
        hash += uint64_t(shown[--q]) * power;
      found = isBlockText(hash, std::wstring_view(shown).substr(q, stop - q));
    }
    open.erase(open.begin(), open.end() - kept);
  };
  const auto scan = [&](size_t from) {
    for (size_t i = from ? from - 1 : 0; i < shown.size(); ++i) {
      if (i >= from && shown[i] == 0) {
        open.clear();
        continue;
      }
      if (i + 1 >= shown.size())
        break;
      if (shown[i] == L'?' && shown[i + 1] == L'>')
        close(i);
      else if (shown[i] == L'<' && shown[i + 1] == L'?')
        open.push_back(i);
    }
  };
  const auto append = [&](std::wstring_view piece) {
    if (piece.empty() || shown.size() >= keep)
      return;
    const size_t from = shown.size();
    shown.append(piece.substr(0, keep - from));
    scan(from);
  };

  // From the first block before which a printed text could hold a block's text, or make one with
  // what lies beside it (a "<?" in it, a "?" at its start, a "<" at its end): the block, the text
  // as it stood then and where the rest of it begins; and what the blocks from there printed.
  size_t fromBlock = 0, fromShown = 0, fromAt = 0;
  std::wstring ran;                                       // one after the other,
  std::vector<size_t> ranEnds;                            // each ending there
  std::unordered_map<std::wstring_view, size_t> firstRun; // block text -> its entry in printed
  std::vector<std::wstring> printed;                      // what each first run printed, as far as it is kept
  std::vector<size_t> printedBy;                          // the block of each first run
  size_t k = 0, at = 0;                                   // the next block, the end of the text taken so far
  for (; k < blocks.size() && onePass && !found; ++k) {
    append(text.substr(at, blocks[k].first - at));
    at = blocks[k].first;
    std::wstring out = run(script(k));
    const auto [entry, first] = firstRun.try_emplace(block(k), printed.size());
    if (first) {
      printed.push_back(out.substr(0, keep - std::min(keep, shown.size())));
      printedBy.push_back(k);
    }
    if (marked) {
      ran.append(out, 0, std::min(out.size(), keep));
      ranEnds.push_back(ran.size());
    }
    const std::wstring& piece = printed[entry->second];
    const bool marks =
        first && !marked &&
        (piece.empty() || piece[0] == L'?' || piece.back() == L'<' || piece.find(L"<?") != std::wstring::npos);
    marked = marked || marks;
    append(piece);
    at = blocks[k].second;
    if (marks) {
      fromBlock = k + 1;
      fromShown = shown.size();
      fromAt = at;
    }
  }
  if (onePass && !found)
    append(text.substr(at));
  if (!onePass || found) {
    // The text as it stood at that block: what was done, then the blocks still to run, those
    // whose text ran before given way to what it printed; from there block by block.
    shown.resize(fromShown);
    at = fromAt;
    for (size_t j = fromBlock; j < blocks.size() && shown.size() < keep; ++j) {
      shown.append(text.substr(at, blocks[j].first - at));
      const auto done = firstRun.find(block(j));
      const bool before = done != firstRun.end() && printedBy[done->second] < fromBlock;
      shown.append(before ? std::wstring_view(printed[done->second]) : block(j));
      at = blocks[j].second;
    }
    if (shown.size() < keep)
      shown.append(text.substr(at));
    if (shown.size() > keep)
      shown.resize(keep);
    printed.clear();
    for (size_t j = fromBlock; j < blocks.size(); ++j) {
      if (j < k) {
        const size_t first = j > fromBlock ? ranEnds[j - fromBlock - 1] : 0;
        replaceAllKept(shown, block(j), ran.substr(first, ranEnds[j - fromBlock] - first), keep);
      } else {
        replaceAllKept(shown, block(j), run(script(j)), keep);
      }
    }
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
