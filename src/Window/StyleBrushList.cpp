/*
 * Connects each brush entry to a recipe that builds it from the "Color" section of the style
 * settings. The factory functions return generators, which capture their key and read the colours
 * through Style only when they run. The constructor first gives every entry a plain colour under
 * its own name, then replaces the recipe of those that need half opacity, one colour out of a
 * list, a gradient or a fade. The name table must keep the order of the enum in the header, since
 * both are reached by the same index.
 */
#include "Window/StyleBrushList.h"

#include "Window/Style.h"

namespace Window {
namespace {

// Position i belongs to Entry value i, so an insertion has to be made in both places. For most
// entries the name is also the settings key. Some names are not looked up: "BorderHalf" reads
// "Border", and "FooterProgress0" reads the first colour of "FooterProgress".
const char* const kNames[StyleBrushList::Count] = {"Background",
                                                   "WindowBorder",
                                                   "WindowSeparator",
                                                   "Grouping",
                                                   "GroupingHover",
                                                   "GroupingSelect",
                                                   "Border",
                                                   "BorderFocus",
                                                   "BorderSelect",
                                                   "BorderHalf",
                                                   "Footer",
                                                   "FooterProgress0",
                                                   "FooterProgress1",
                                                   "TitleHeader",
                                                   "Text",
                                                   "TextDisable",
                                                   "TextSelect",
                                                   "ButtonBody",
                                                   "ButtonBodyHover",
                                                   "ButtonBodyPress",
                                                   "ButtonBodyDisable",
                                                   "ButtonBodySelect",
                                                   "SliderCursor",
                                                   "TrackBarRange",
                                                   "ZoomGauge",
                                                   "ZoomGaugeHover",
                                                   "ZoomGaugeOff",
                                                   "ZoomGaugeOffHover",
                                                   "Layer",
                                                   "LayerHeader",
                                                   "LayerHover",
                                                   "LayerDisable",
                                                   "LayerSelect",
                                                   "LayerRange",
                                                   "LayerRangeFrame",
                                                   "ObjectVideo",
                                                   "ObjectVideoSelect",
                                                   "ObjectVideoFilter",
                                                   "ObjectVideoFilterSelect",
                                                   "ObjectAudio",
                                                   "ObjectAudioSelect",
                                                   "ObjectAudioFilter",
                                                   "ObjectAudioFilterSelect",
                                                   "ObjectControl",
                                                   "ObjectControlSelect",
                                                   "ObjectAudioFade",
                                                   "ClippingObject",
                                                   "ClippingObjectMask",
                                                   "ObjectHover",
                                                   "ObjectSection",
                                                   "ObjectWaveform0",
                                                   "ObjectWaveform1",
                                                   "FrameRangeSelect",
                                                   "FrameRangeOutside",
                                                   "FrameCursor",
                                                   "FrameCursorWide",
                                                   "PlayerCursor",
                                                   "GuideLine",
                                                   "GridLine",
                                                   "Anchor",
                                                   "AnchorLine",
                                                   "AnchorIn",
                                                   "AnchorOut",
                                                   "AnchorSelect",
                                                   "AnchorHover",
                                                   "AnchorEdge",
                                                   "HandleX",
                                                   "HandleY",
                                                   "HandleZ",
                                                   "HandleXHover",
                                                   "HandleYHover",
                                                   "HandleZHover",
                                                   "OutsideDisplay",
                                                   "LevelMeterRed0",
                                                   "LevelMeterRed1",
                                                   "LevelMeterYellow0",
                                                   "LevelMeterYellow1",
                                                   "LevelMeterGreen0",
                                                   "LevelMeterGreen1"};

using Gen = Media::ComResource<Media::Brush>::Generator;

// One flat colour. The key is held as a string of its own inside the lambda, and an error in the
// settings value surfaces when the generator runs, because Style::color() throws then.
Gen solid(std::string key)
{
  return [key](std::unique_ptr<Media::Brush>* out) {
    auto b = std::make_unique<Media::Brush>();
    b->color = Style::color(key);
    *out = std::move(b);
  };
}

// The colour of the key with its opacity halved: an alpha of 0.8 becomes 0.4 while red, green and
// blue stay as they are.
Gen halfAlpha(std::string key)
{
  return [key](std::unique_ptr<Media::Brush>* out) {
    auto b = std::make_unique<Media::Brush>();
    b->color = Style::color(key);
    b->color.setAlphaF(b->color.alphaF() * 0.5f);
    *out = std::move(b);
  };
}

Gen indexed(std::string key, size_t n)
{
  return [key, n](std::unique_ptr<Media::Brush>* out) {
    const auto list = Style::colorList(key);
    auto b = std::make_unique<Media::Brush>();
    // The index is limited to the last colour of the list, so a key with a single colour serves
    // both entries of a pair: for n = 1 and a list of one, min(1, 0) picks colour 0.
    b->color = list[std::min(n, list.size() - 1)];
    *out = std::move(b);
  };
}

// Runs from the first to the last colour of the list; colours between them are ignored. With a
// single colour both ends are equal and the brush looks flat.
Gen gradient(std::string key)
{
  return [key](std::unique_ptr<Media::Brush>* out) {
    const auto list = Style::colorList(key);
    auto b = std::make_unique<Media::Brush>();
    b->gradient = true;
    b->color = list.front();
    b->endColor = list.back();
    *out = std::move(b);
  };
}

// Starts and ends in the last colour of the list, so only the opacity changes along the gradient.
// The end alpha is multiplied by factor: 0 fades out completely, 1 would leave the brush even.
Gen fade(std::string key, float factor)
{
  return [key, factor](std::unique_ptr<Media::Brush>* out) {
    const auto list = Style::colorList(key);
    auto b = std::make_unique<Media::Brush>();
    b->gradient = true;
    b->color = list.back();
    b->endColor = list.back();
    b->endColor.setAlphaF(b->endColor.alphaF() * factor);
    *out = std::move(b);
  };
}

} // namespace

const char* StyleBrushList::name(int entry) { return kNames[entry]; }

StyleBrushList::StyleBrushList()
{
  // This loop has to run first: the calls below replace the generator for entries whose name is
  // not their key or whose brush is not one flat colour. 61 of the 79 entries keep the plain one.
  for (int i = 0; i < Count; ++i)
    entries_[i].setGenerator(solid(kNames[i]));
  entries_[BorderHalf].setGenerator(halfAlpha("Border"));
  // Both entries share one key with a comma list, and the number picks the colour.
  entries_[FooterProgress0].setGenerator(indexed("FooterProgress", 0));
  entries_[FooterProgress1].setGenerator(indexed("FooterProgress", 1));
  // These five use their own name as the key, but its value is read as a list. Their "Select"
  // counterparts keep the flat colour from the loop.
  for (int e : {ObjectVideo, ObjectVideoFilter, ObjectAudio, ObjectAudioFilter, ObjectControl})
    entries_[e].setGenerator(gradient(kNames[e]));
  // Reads the same key as the ObjectAudio gradient and takes its last colour, so the fade begins
  // in the colour where that gradient ends and goes to full transparency.
  entries_[ObjectAudioFade].setGenerator(fade("ObjectAudio", 0.0f));
  entries_[ClippingObject].setGenerator(fade("ClippingObject", 0.0f));
  entries_[ObjectWaveform0].setGenerator(indexed("ObjectWaveform", 0));
  entries_[ObjectWaveform1].setGenerator(indexed("ObjectWaveform", 1));
  // The level meter colours come in pairs like the footer ones: entry 0 takes the first colour of
  // the key, entry 1 the second, or the first again if there is no other.
  entries_[LevelMeterRed0].setGenerator(indexed("LevelMeterRed", 0));
  entries_[LevelMeterRed1].setGenerator(indexed("LevelMeterRed", 1));
  entries_[LevelMeterYellow0].setGenerator(indexed("LevelMeterYellow", 0));
  entries_[LevelMeterYellow1].setGenerator(indexed("LevelMeterYellow", 1));
  entries_[LevelMeterGreen0].setGenerator(indexed("LevelMeterGreen", 0));
  entries_[LevelMeterGreen1].setGenerator(indexed("LevelMeterGreen", 1));
}

} // namespace Window
