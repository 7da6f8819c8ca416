// How the movie, audio, image and model inputs answer the editing side on the UI thread: item events,
// dropped files, the display name, the track item and the information tool tips.
#include <algorithm>
#include <cmath>

#include "Dialog/ToolTip.h"
#include "Edit/EditService.h"
#include "Edit/Object.h"
#include "Edit/Scene.h"
#include "Edit/UpdateSection.h"
#include "Effect/Input/MediaInputs.h"
#include "Effect/Item/EffectEvent.h"
#include "Media/Image/ImageBuffer.h"
#include "Media/Model/ModelBuffer.h"
#include "Plugin/InputFile.h"
#include "Plugin/InputPlugin.h"
#include "Plugin/InputService.h"
#include "System/FileName.h"

namespace Effect {

namespace {
// The file name after the last separator, or the effect's own name.
std::wstring nameOfFile(const std::wstring& path, const std::wstring& effectName)
{
  if (path.empty()) {
    return effectName;
  }
  // Both separators count, so "a\b/c.mp4" gives "c.mp4". A path without one is returned whole.
  const std::size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The table getter comes in as a pointer to member, so the video, audio and image inputs share one
// lookup by extension. Without an input service no file is accepted.
bool inTable(const Plugin::InputService::ExtensionTable& (Plugin::InputService::*table)() const,
             const std::wstring& path)
{
  const Plugin::InputService* input = Plugin::InputService::Get();
  return input && (input->*table)().count(System::FileName::getExtension(path)) != 0;
}

const std::wstring& filterOf(const std::wstring& (Plugin::InputService::*filter)() const)
{
  // The function returns a reference, so the fallback needs static storage; a plain local would be
  // gone when the caller reads it.
  static const std::wstring none;
  const Plugin::InputService* input = Plugin::InputService::Get();
  return input ? (input->*filter)() : none;
}

// Events shared by the movie and audio inputs; false when the event is not one of them.
bool timingEvent(InputMultiTrackMovieEffect& self, EffectEvent& event, bool& handled)
{
  // There are two results: the return value says whether the event was recognised, and `handled`
  // carries the answer the caller passes on. A changed file item ends in false here, because both
  // callers deal with it before they call.
  switch (event.code) {
  case kItemChanged:
    if (event.item() == self.speedItem) {
      handled = self.fitLengthToSpeed(event);
      return true;
    }
    if (event.item() == self.trackItem) {
      self.clearMediaGeneration();
      // Without a chosen file updateMediaInfo() is not called, and the event is recognised but
      // answered with false.
      handled = !self.fileItem->path.empty() && self.updateMediaInfo();
      return true;
    }
    return false;
  case kFileDropped:
    handled = self.setDroppedFile(event);
    return true;
  case kObjectSplit:
  case kStartFrameMoved:
  case kEndFrameMoved:
    handled = self.keepMediaOnRangeChange(event);
    return true;
  case kShowFilePath:
    handled = self.showMediaInformation();
    return true;
  default:
    return false;
  }
}
} // namespace

MovieLoad::MovieLoad()
    : EffectClass(L"動画ファイル", EffectType::Input, MediaType::VideoAudio),
      InputMultiTrackMovieEffect(playPosition, speed, &file, &loop, 1, track)
{
  speed.notify = 1;
  file.notify = 1;
  track.notify = 1;
  file.filter = filterOf(&Plugin::InputService::getVideoFilter);
  // The base class was handed references to items that, as members, are constructed after it. The
  // setup therefore waits for the constructor body, where the items exist.
  setupPlayPosition();
}

std::wstring MovieLoad::getDisplayName() { return nameOfFile(file.path, EffectBase::getDisplayName()); }

// Code 0 answers from the withAudio item, which itemEvent() keeps up to date, so no file is
// touched. Code 1 asks the input service for the file and gives its number of audio tracks. A
// missing path, service or file, and other codes, give 0.
int MovieLoad::queryMedia(int code)
{
  if (code == 0) {
    return file.path.empty() ? 0 : withAudio.value;
  }
  if (code == 1) {
    Plugin::InputService* input = Plugin::InputService::Get();
    auto media = input && !file.path.empty() ? input->getMediaFile(file.path) : nullptr;
    return media ? media->audioTrackCount : 0;
  }
  return 0;
}

// A changed file and separated audio are taken first, and the rest goes to timingEvent(). After a
// new file, chosen or dropped, the track control and withAudio are renewed before the answer is
// returned; the other events skip that step.
bool MovieLoad::itemEvent(EffectEvent& event)
{
  bool handled = false;
  if (event.code == kItemChanged && event.item() == &file) {
    // An event can come without an update section, so the refresh flags are set only when there is
    // one.
    if (event.section) {
      event.section->notifyLayerEdited = true;
      event.section->refreshTimeSetting = true;
      event.section->refreshColorSetting = true;
      event.section->refreshTextSetting = true;
    }
    handled = checkFile(event);
  } else if (event.code == kSeparatedAudio) {
    clearMediaGeneration();
    updateMediaInfo();
    // The track number comes from the event and is written last, after updateMediaInfo(). The
    // event is then reported as not handled, and the track control and withAudio stay as they are.
    track.value = event.argument.integer;
    return false;
  } else if (!timingEvent(*this, event, handled)) {
    return false;
  }
  if ((event.code == kItemChanged && event.item() == &file) || event.code == kFileDropped) {
    refreshTrackControl(event);
    // Whether the file brings sound, as far as the current information tells.
    const MediaInfo info = getMediaInfo();
    // Information counts only when its generation is the input service's current one. An older
    // generation gives 0 even if its hasAudio is set.
    withAudio.value = info.generation == Plugin::InputService::getMediaGeneration() && info.hasAudio ? 1 : 0;
  }
  return handled;
}

bool MovieLoad::acceptsDroppedFile(const std::wstring& path)
{
  return inTable(&Plugin::InputService::getVideoTable, path);
}

void MovieLoad::updateItemVisibility() { refreshTrackItem(); }

double MovieLoad::toFrameNumber(double seconds, bool step, double frameRate)
{
  if (frameRate == 0.0) {
    return seconds;
  }
  // At 30 frames per second a position of 2.0 seconds is frame 61, since frames count from 1. A
  // step of 2.0 seconds is 60, because a difference has no starting frame to count.
  return std::round(frameRate * seconds) + (step ? 0.0 : 1.0);
}

double MovieLoad::fromFrameNumber(double number, bool step, double frameRate)
{
  if (frameRate == 0.0) {
    return number;
  }
  // The inverse: at 30 frames per second, position 61 and step 60 both give 2.0 seconds. Since
  // toFrameNumber() rounds, a position of 2.01 seconds shows as 61 and comes back as 2.0, so a
  // round trip lands on a whole frame.
  return (step ? number : number - 1.0) / frameRate;
}

AudioLoad::AudioLoad()
    : EffectClass(L"音声ファイル", EffectType::Input, MediaType::Audio),
      InputMultiTrackMovieEffect(playPosition, speed, &file, &loop, 2, track)
{
  speed.notify = 1;
  file.notify = 1;
  track.notify = 1;
  file.filter = filterOf(&Plugin::InputService::getAudioFilter);
  setupPlayPosition();
}

std::wstring AudioLoad::getDisplayName() { return nameOfFile(file.path, EffectBase::getDisplayName()); }

bool AudioLoad::itemEvent(EffectEvent& event)
{
  bool handled = false;
  if (event.code == kItemChanged && event.item() == &file) {
    // The result is kept aside so that the track control is refreshed whether or not checkFile()
    // succeeds.
    const bool fitted = checkFile(event);
    refreshTrackControl(event);
    return fitted;
  }
  // Separated audio is turned away here: unlike the movie input, this one takes no track number
  // from that event.
  if (event.code == kSeparatedAudio || !timingEvent(*this, event, handled)) {
    return false;
  }
  if (event.code == kFileDropped)
    refreshTrackControl(event);
  return handled;
}

bool AudioLoad::acceptsDroppedFile(const std::wstring& path)
{
  return inTable(&Plugin::InputService::getAudioTable, path);
}

void AudioLoad::updateItemVisibility() { refreshTrackItem(); }

bool SceneLoad::itemEvent(EffectEvent& event)
{
  switch (event.code) {
  case kItemChanged:
    if (event.item() == &speed)
      return fitLengthToSpeed(event);
    if (event.item() == &scene) {
      clearMediaGeneration();
      // The length is refitted only when the information of the new scene could be updated.
      // Otherwise the object keeps its length and the event is answered with false.
      return updateMediaInfo() && fitObjectLength(event, true);
    }
    return false;
  case kObjectSplit:
  case kStartFrameMoved:
  case kEndFrameMoved:
    return keepMediaOnRangeChange(event);
  case kShowFilePath:
    return showMediaInformation();
  default:
    return false;
  }
}

void MovieLoad::customizeItemControls(Component::EffectSetting& block)
{
  file.setPopupCallback(block);
  if (EffectItemNumber::positionsShownAsFrames()) {
    // read at every use: a file chosen later converts without a rebuilt row
    auto rate = [this] {
      // Information that is not valid gives rate 0, at which both conversions return their input
      // unchanged. The lambda holds `this`, and the converters hold a copy of the lambda, so they
      // must not be called after the effect is gone.
      const MediaInfo info = getMediaInfo();
      return info.valid ? info.frameRate : 0.0;
    };
    playPosition.setValueConverter(
        block, [rate](double seconds, bool step) { return toFrameNumber(seconds, step, rate()); },
        [rate](double number, bool step) { return fromFrameNumber(number, step, rate()); }, 1.0);
  }
  if (file.path.empty())
    return;
  const MediaInfo info = getMediaInfo();
  if (!info.valid || !(info.yuy2 || info.yc48))
    return;
  const Edit::EditService* edit = Edit::EditService::Get();
  const auto scene = edit ? edit->getCurrentScene() : nullptr;
  const std::shared_ptr<Edit::Object> focused = scene ? scene->focusObject : nullptr;
  // The button appears only if this very effect is in the focused object's chain. The comparison
  // is by address, so another movie input with the same file does not match. The null test comes
  // first because the chain is read through the pointer.
  if (!focused || !drawsVideo(*focused) ||
      std::none_of(focused->chain.begin(), focused->chain.end(),
                   [this](const std::shared_ptr<EffectBase>& e) { return e.get() == this; }))
    return;
  yuv.setSettingButton(file, block, info.yc48);
}

bool MovieLoad::drawsVideo(const Edit::Object& object)
{
  // The empty test must come before chain[0] is read. A chain that starts with something other
  // than an input draws no picture by this rule.
  if (object.chain.empty() || object.chain[0]->type != EffectType::Input)
    return false;
  const MediaType first = object.chain[0]->media;
  if (first == MediaType::Video)
    return true;
  // A movie input alone gives false. Followed by a video effect it gives true, followed by an
  // audio effect false; effects after the second are not looked at.
  if (first != MediaType::VideoAudio || object.chain.size() < 2)
    return false;
  const MediaType next = object.chain[1]->media;
  return next == MediaType::Video || next == MediaType::VideoAudio;
}

void AudioLoad::customizeItemControls(Component::EffectSetting& block) { file.setPopupCallback(block); }

void SceneLoad::customizeItemControls(Component::EffectSetting& block) { scene.setPopupCallback(block); }

void ImageLoad::customizeItemControls(Component::EffectSetting& block) { file.setPopupCallback(block); }

ImageLoad::ImageLoad() : EffectClass(L"画像ファイル", EffectType::Input, MediaType::Video)
{
  file.notify = 1;
  sequence.notify = 1;
  file.filter = filterOf(&Plugin::InputService::getImageFilter);
  // This matches the sequence check, which starts off. updateItemVisibility() sets the value again
  // from the check.
  displayNumber.hasControl = 0;
}

std::wstring ImageLoad::getDisplayName() { return nameOfFile(file.path, EffectBase::getDisplayName()); }

bool ImageLoad::itemEvent(EffectEvent& event)
{
  switch (event.code) {
  case kItemChanged:
    // The table depends on both the path and the sequence check, so it is dropped before the
    // changed item is even looked at. The next getImagePath() for a sequence scans again.
    invalidateSequence();
    if (event.item() == &sequence) {
      // 表示番号 has a control only for a sequence: the setting window is built again.
      if (event.section)
        event.section->notifyLayerEdited = true;
      event.rebuildPanels();
      return true;
    }
    if (event.item() == &file) {
      // The earlier path is fetched before the new one is tested, because a refused file is
      // replaced by it below.
      const std::wstring earlier = file.takeReplacedPath();
      if (file.path.empty()) {
        return false;
      }
      Plugin::InputService* input = Plugin::InputService::Get();
      if (!input || !input->getInputFile(file.path, 1)) {
        // A refused choice leaves the item as it was.
        Plugin::InputService::postUnsupported(file.path);
        file.setFilePath(earlier);
        return false;
      }
      return true;
    }
    return false;
  case kFileDropped:
    invalidateSequence();
    // The event may carry no path. The item then keeps its file, and the event still counts as
    // handled.
    if (event.path()) {
      file.setFilePath(System::FileName::toExpandedPath(event.path()));
    }
    return true;
  case kShowFilePath:
    if (file.path.empty()) {
      return false;
    }
    Dialog::showToolTipAtCursor(makeImageInformationText(), -1);
    return true;
  default:
    return false;
  }
}

std::wstring ImageLoad::makeImageInformationText()
{
  Plugin::InputService* input = Plugin::InputService::Get();
  auto image = input && !file.path.empty() ? input->getInputFile(file.path, 1) : nullptr;
  // An image that cannot be had from the input service, or an empty path, leaves just the path as
  // the text.
  if (!image) {
    return file.path;
  }
  std::wstring text = file.path + L"\nImage: " + std::to_wstring(image->width) + L" x " +
                      std::to_wstring(image->height) + L" \nPlugin: ";
  // An image without a plugin is possible; the text then ends after the "Plugin: " label.
  if (image->plugin) {
    text += image->plugin->name;
  }
  return text;
}

bool ImageLoad::acceptsDroppedFile(const std::wstring& path)
{
  return inTable(&Plugin::InputService::getImageTable, path);
}

void ImageLoad::updateItemVisibility() { displayNumber.hasControl = sequence.value ? 1 : 0; }

std::wstring ModelLoad::getDisplayName() { return nameOfFile(file.path, EffectBase::getDisplayName()); }

// Windows allows no "*" in file names, so the key of an adjusted model cannot equal the plain path
// of another. The same file with and without adjustment has two different keys.
std::wstring ModelLoad::getCacheKey() const { return adjustAxes.value ? L"*" + file.path : file.path; }

bool ModelLoad::itemEvent(EffectEvent& event)
{
  switch (event.code) {
  case kFileDropped:
    if (event.path())
      file.setFilePath(System::FileName::toExpandedPath(event.path()));
    return true;
  case kShowFilePath:
    if (!file.path.empty())
      Dialog::showToolTipAtCursor(file.path, -1);
    // The event counts as handled even with no file, when no tool tip is shown. The image input
    // answers false in that case.
    return true;
  default:
    return false;
  }
}

void ModelLoad::customizeItemControls(Component::EffectSetting& block) { file.setPopupCallback(block); }

bool ModelLoad::acceptsDroppedFile(const std::wstring& path) { return Media::isModelFile(path); }

} // namespace Effect
