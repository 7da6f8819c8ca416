#pragma once
// Abstract base of every effect: inputs, outputs, filters, controls, script and plug-in effects.
// An effect carries its display name (the key files and menus use), its type bytes, three user
// flags and the ordered list of its items; the items themselves are members of the concrete class.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Effect/EffectTypes.h"
#include "System/IniFile.h"

namespace Effect {

struct EffectEvent;

class EffectBase {
public:
  virtual ~EffectBase();
  EffectBase(const EffectBase&) = delete;
  EffectBase& operator=(const EffectBase&) = delete;

  // Rendering (the processing side of each class fills these in).
  virtual VideoImage inputVideo(Render::ObjectContext& context);
  virtual void preInputVideo(Render::ObjectContext& context);
  virtual void outputVideo(Render::ObjectContext& context, VideoImage image);
  // True when outputVideo only reads the image it is given (never draws into it or keeps it).
  virtual bool outputReadsImageOnly() const { return false; }
  // The part {x0, y0, x1, y1} of a width x height image that outputVideo can bring into the frame
  // for the context as it is (its view, its target), when that is known; none: all of it.
  virtual std::optional<std::array<std::int32_t, 4>> outputSeenPart(Render::ObjectContext&, std::uint32_t,
                                                                    std::uint32_t)
  {
    return std::nullopt;
  }
  // For a filter that leaves the view's place alone: the part {x0, y0, x1, y1} of its width x
  // height input that filterVideo needs to work out `part` of its result (of filterResultSize, in
  // its pixels); none: all of it (the default).
  virtual std::optional<std::array<std::int32_t, 4>> filterInputPart(Render::ObjectContext&, std::uint32_t,
                                                                     std::uint32_t, const std::array<std::int32_t, 4>&)
  {
    return std::nullopt;
  }
  // For a filter whose filterInputPart answers: the size of its result from a width x height
  // input, centred on it (the input's size by default); none: it cannot say.
  virtual std::optional<std::array<std::uint32_t, 2>> filterResultSize(Render::ObjectContext&, std::uint32_t width,
                                                                       std::uint32_t height)
  {
    return std::array<std::uint32_t, 2>{width, height};
  }
  virtual void collectAnchors(Render::ObjectContext& context, int width, int height);
  virtual void getOutputView(OutputView& view, Render::ObjectContext& context);
  // Owns the image it is given; the base releases it and throws.
  virtual VideoImage filterVideo(VideoImage image, Render::ObjectContext& context);
  // True when filterVideo only reads the image it is given (never draws into it, never hands it to
  // what draws into it): it may then be a shared cache entry.
  virtual bool filterReadsImageOnly() const { return false; }
  virtual void controlVideo(Render::ObjectContext& context);
  virtual AudioSamples inputAudio(Render::AudioObjectContext& context);
  virtual void preInputAudio(Render::AudioObjectContext& context);
  virtual void outputAudio(Render::AudioObjectContext& context, AudioSamples samples);
  virtual AudioSamples filterAudio(AudioSamples samples, Render::AudioObjectContext& context);
  virtual void controlAudio(Render::AudioObjectContext& context);

  // Identity and queries.
  virtual EffectDefine* getDefaultInput();
  virtual std::wstring getDisplayName();
  virtual int queryMedia(int code);
  virtual int getLayerRange();
  virtual std::shared_ptr<Media::WaveformBuffer> getWaveform();
  virtual double getWaveformPosition(Render::ObjectContext& context);

  // Interaction.
  virtual bool anchorEvent(Anchor::AnchorDrag& drag);
  virtual bool itemEvent(EffectEvent& event);
  virtual bool acceptsDroppedFile(const std::wstring& path);
  virtual void onRegistered();
  virtual void updateItemVisibility();
  virtual void customizeItemControls(Component::EffectSetting& block);

  // Instances and shared GPU resources. Classes are written on Effect::EffectClass, which
  // supplies create() and builds a nested CommonResource; shareResource takes the other
  // instance's resource (another instance of the same class: the prototype, or a copied effect).
  virtual std::shared_ptr<EffectBase> create() = 0;
  virtual void createCommonResource();
  virtual void shareResource(EffectBase& prototype);
  bool hasCommonResource() const { return commonResource_ != nullptr; }
  const void* commonResourceIdentity() const { return commonResource_.get(); }

  // Reports a change made in the object setting window to the effect when the item asks for it.
  static void notifyItemChange(Edit::UpdateSection* section, Edit::Object* object,
                               const std::shared_ptr<EffectBase>& effect, EffectItem& item);

  // Copies every item value (and hidden flag) from another instance of the same effect.
  void setItemData(const EffectBase& other);

  // Effect sections: "effect.name", the set flags, then one key per saved item in item order and
  // "<name>.hide" for hidden items. The caller writes the section header.
  void saveIniSectionParameter(System::IniFile::Save& writer) const;
  // The preset form: only the items checked in the selection, each with its ".hide" key when hidden.
  void saveIniSectionParameter(System::IniFile::Save& writer,
                               const std::unordered_map<std::wstring, bool>& selection) const;
  // Reads a section into this instance; an item value it cannot read is logged and skipped. An
  // item's hidden flag follows its ".hide" key (missing: shown); with onlyNamedItems (presets,
  // which hold a choice of items) an item without a key of its own keeps its flag as well.
  void loadIniSectionParameter(const System::IniFile::SectionRef& section, bool onlyNamedItems = false);
  // Reads an effect section of a legacy object file.
  void loadSvoSectionParameter(const System::IniFile::SectionRef& section);
  // The item that now holds a legacy parameter, through the rename table of "effect.conf".
  EffectItem* findLegacyItem(const std::wstring& legacyKey) const;

  // The item of the given name, or none.
  EffectItem* findItem(const std::wstring& name) const;

  // Next id of the process-wide counter (the first effect of a run gets 1).
  static int64_t nextInstanceId();

  int64_t instanceId;
  const wchar_t* displayName;
  EffectType type;
  MediaType media;
  uint8_t attribute;
  const wchar_t* category;
  std::vector<EffectItem*> items;
  uint8_t disabled = 0;
  uint8_t folded = 0;
  uint8_t locked = 0;

protected:
  EffectBase(const wchar_t* displayName, EffectType type, MediaType media, uint8_t attribute);
  EffectBase(const wchar_t* displayName, EffectType type, MediaType media)
      : EffectBase(displayName, type, media, static_cast<uint8_t>(media))
  {}

  // The class's shared GPU resource (of the class's own CommonResource type), or none.
  std::shared_ptr<void> commonResource_;

private:
  static std::atomic<int64_t> counter_;
};

} // namespace Effect
