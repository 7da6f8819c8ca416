#pragma once
// "テキスト": the input of text objects. Its items hold size, spacing, display speed, font,
// colours, decoration, alignment, style and the text; the text is laid out and drawn by
// Media::TextDraw every frame. Script tags ("<? ?>") are replaced by what their scripts print,
// run in the restricted state of document scripts.
#include <functional>
#include <mutex>
#include <string>

#include "Effect/EffectClass.h"
#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemFontSelect.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Item/EffectItemText.h"
#include "Plugin/Script/ScriptInformation.h"
#include "Plugin/Script/ScriptInstance.h"

namespace Media {
class TextDraw;
}

namespace Effect {

class TextInput : public EffectClass<TextInput>, public Plugin::ScriptInstance {
public:
  struct Decoration {
    float edge, shadow;
    bool roundJoins;
  };
  struct Alignment {
    float anchorX, anchorY, lineAlign;
    bool vertical;
  };

  TextInput();

  VideoImage inputVideo(Render::ObjectContext& context) override;
  std::wstring getDisplayName() override;
  bool itemEvent(EffectEvent& event) override;
  bool acceptsDroppedFile(const std::wstring& path) override;
  void updateItemVisibility() override;

  static const EffectItemSelect::SharedList& decorationList();
  static const EffectItemSelect::SharedList& alignmentList();
  static const Decoration& decoration(int32_t value); // out of range: the first
  static const Alignment& alignment(int32_t value);
  // The first script block of the text at or after from: "<?", the shortest run without a NUL,
  // "?>"; [start, end) is the block with its marks. One pass, however long the text.
  static bool findScriptBlock(const std::wstring& text, size_t from, size_t& start, size_t& end);
  // The object's name in the timeline: the text (at most 100 characters and "..."), line feeds as
  // U+23CE, other control characters as spaces.
  static std::wstring makeDisplayName(const std::wstring& text);

  // Starts a layout of the text with the items at the context's frame (without a context: their
  // first points and elapsed time 0); `shown` replaces the item's text (its script blocks run).
  std::unique_ptr<Media::TextDraw> buildLayout(const Render::ObjectContext* context,
                                               const std::wstring* shown = nullptr);
  // The text with each script block replaced by what its script printed (mes); "<?=x?>" prints x.
  // Blocks run in the restricted state of document scripts; a failing block gives no text.
  std::wstring expandText(Render::ObjectContext& context);
  // The expansion itself, with run giving a block's printed text for its script (the text
  // between the marks): each block runs once, in order, and each block's text is replaced
  // wherever it stands in the text by then. The result is cut to EffectItemText::kMaxLength.
  using BlockRunner = std::function<std::wstring(const std::wstring& script)>;
  static std::wstring expandBlocks(const std::wstring& text, const BlockRunner& run);
  std::wstring expandScript(Render::ObjectContext& context, const std::wstring& block);

  // The script run's view of the text object (no items of its own are passed).
  EffectBase& scriptEffect() override { return *this; }
  const Plugin::ScriptInformation* scriptInformation() const override { return &scriptInfo_; }
  EffectItem* findScriptItem(const std::string&) const override { return nullptr; }
  void forEachScriptItem(const std::function<void(const std::string&, EffectItem&)>&) const override {}
  // Fits the object's length to the time the text needs to appear.
  bool fitLength(EffectEvent& event);

  EffectItemNumber size{&items, L"サイズ", 40, 1, 1000, 0.01};
  EffectItemNumber charSpacing{&items, L"字間", 0, -500, 500, 0.01};
  EffectItemNumber lineSpacing{&items, L"行間", 0, -500, 500, 0.01};
  EffectItemNumber displaySpeed{&items, L"表示速度", 0, 0, 100, 0.01};
  EffectItemFontSelect font{&items, L"フォント"};
  EffectItemColor color{&items, L"文字色", 255, 255, 255};
  EffectItemColor edgeColor{&items, L"影・縁色", 0, 0, 0};
  EffectItemSelectButton decorationItem{&items, L"文字装飾", 0, decorationList(), 0.0f, 0.4f};
  EffectItemSelectButton alignmentItem{&items, L"文字揃え", 0, alignmentList(), 0.4f, 0.8f};
  EffectItemCheckButton bold{&items, L"B", false, 0.8f, 0.9f};
  EffectItemCheckButton italic{&items, L"I", false, 0.9f, 1.0f};
  EffectItemText text{&items, L"テキスト", L""};
  EffectItemCheck perCharacter{&items, L"文字毎に個別オブジェクト", false};
  EffectItemCheck autoScroll{&items, L"自動スクロール", false};
  EffectItemCheck onPath{&items, L"移動座標上に表示", false};
  EffectItemCheck fitObject{&items, L"オブジェクトの長さを自動調節", false};

private:
  void drawCharacters(Render::ObjectContext& context, Media::TextDraw& layout);

  Plugin::ScriptInformation scriptInfo_;
  std::mutex nameMutex_;
  std::wstring displayName_;
  bool nameCached_ = false;
};

} // namespace Effect
