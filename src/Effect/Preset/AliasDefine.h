#pragma once
// The menu entry of one alias file in %Alias%: an object alias ("object", kind 100), placed as
// new objects, or an effect alias ("effect", kind 101), applied to objects like an effect. Its
// menu settings live in the section "Effect.<extension>.<alias name>".
#include <string>

#include "Effect/EffectMenuDefine.h"

namespace Effect {

class AliasDefine : public EffectMenuDefine {
public:
  static constexpr uint8_t kObjectAlias = 100;
  static constexpr uint8_t kEffectAlias = 101;

  AliasDefine(std::wstring aliasName, std::wstring extension, uint8_t kind, int order);

  std::wstring getName() const override { return aliasName_; }
  uint8_t getKind() override { return kind_; }
  // The media and attribute bytes of the file's first effect section ("Effect.0"), read at the
  // first query that finds them; 0 while the file does not name a registered effect.
  uint8_t getMedia() override;
  uint8_t getAttribute() override;
  void createObject(int layer, int frame) override;
  void applyToObject(const std::shared_ptr<Edit::Object>& object, EffectBase* effect, bool replace) override;

  const std::wstring& getExtension() const { return extension_; }
  // "%Alias%/<alias name>.<extension>", expanded.
  std::wstring getPath() const;
  void readAliasType();

private:
  std::wstring aliasName_;
  std::wstring extension_;
  uint8_t kind_;
  uint8_t media_ = 0;
  uint8_t attribute_ = 0;
};

} // namespace Effect
