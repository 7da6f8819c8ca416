/*
 * Turns the directive lines of a script's header into typed setting items and shares the script
 * between effects. loadScript puts name, text and folder into the common resource, then
 * makeScriptParams parses the header and settles the engine. An item is owned by its effect, is
 * reached through raw pointers in the item list and the key map, and has a clone among the
 * resource's templates, from which shareResource builds the items of another effect. The keys tell
 * the kinds apart: a plain name, "@name" or "@local name". The value-list methods at the end read
 * and write items that hold a braced list.
 */
#include "Effect/Script/ScriptEffect.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "Effect/Item/EffectItemCheck.h"
#include "Effect/Item/EffectItemColor.h"
#include "Effect/Item/EffectItemData.h"
#include "Effect/Item/EffectItemFile.h"
#include "Effect/Item/EffectItemFontSelect.h"
#include "Effect/Item/EffectItemGroupLabel.h"
#include "Effect/Item/EffectItemNumber.h"
#include "Effect/Item/EffectItemSelect.h"
#include "Effect/Item/EffectItemString.h"
#include "Effect/Item/EffectItemText.h"
#include "Plugin/Script/ScriptService.h"
#include "System/Exception.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

namespace {

// The cast matters: where char is signed, the bytes of UTF-8 text above 0x7F would be negative and
// count as control characters. A tab is both control and blank, so it is skipped in front of a
// field but ends one it stands in.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view text)
{
  size_t first = 0;
  while (first < text.size() && isBlank(text[first]))
    ++first;
  size_t last = text.size();
  while (last > first && isBlank(text[last - 1]))
    --last;
  return std::string(text.substr(first, last - first));
}

// The fields of one header line after its name.
class FieldReader {
public:
  // Only a view is kept, so the text must outlive the reader.
  explicit FieldReader(std::string_view text) : text_(text) {}

  // The next field up to the separator (consumed) or a control character.
  std::string next(char separator = ',')
  {
    while (pos_ < text_.size() && isBlank(text_[pos_]))
      ++pos_;
    const size_t start = pos_;
    // A control character is not consumed. At the carriage return of a line end, further calls
    // therefore keep giving empty fields, which is what ends the loops over dialog, param and
    // select entries. "Size,0,100" reads as "Size", "0", "100", then empty fields.
    while (pos_ < text_.size() && text_[pos_] != separator && !isControl(text_[pos_]))
      ++pos_;
    std::string field = trimmed(text_.substr(start, pos_ - start));
    separated_ = pos_ < text_.size() && text_[pos_] == separator;
    if (separated_)
      ++pos_;
    return field;
  }
  // Whether the last field ended at its separator.
  bool separated() const { return separated_; }
  // The text up to a separator, untrimmed (a dialog or param variable); consumes the separator.
  std::string until(char separator)
  {
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != separator && !isControl(text_[pos_]))
      ++pos_;
    std::string field(text_.substr(start, pos_ - start));
    if (pos_ < text_.size() && text_[pos_] == separator)
      ++pos_;
    return field;
  }
  std::string_view rest() const { return text_.substr(pos_); }

private:
  std::string_view text_;
  size_t pos_ = 0;
  bool separated_ = false;
};

// A decimal number at the start of the text after blanks, in any locale (the header is written
// with a point); false when none starts there.
bool parseNumber(std::string_view text, double& value)
{
  size_t p = 0;
  while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
    ++p;
  bool negative = false;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are handled before it
  // is called.
  if (p < text.size() && (text[p] == '+' || text[p] == '-'))
    negative = text[p++] == '-';
  const auto result = std::from_chars(text.data() + p, text.data() + text.size(), value);
  // Overflow is thrown rather than answered with false, so a caller that treats false as the end
  // of a list does not take a huge number for that end.
  if (result.ec == std::errc::result_out_of_range)
    throw std::out_of_range("stod argument out of range");
  if (result.ec != std::errc())
    return false;
  if (negative)
    value = -value;
  return true;
}

// The standard conversions: leading blanks allowed, trailing text ignored, empty gives 0.
double toDouble(const std::string& field)
{
  if (field.empty())
    return 0;
  double value = 0;
  if (!parseNumber(field, value))
    throw std::invalid_argument("invalid stod argument");
  return value;
}

// A number item is written with the decimals of its step: a step that is not a power of ten
// (1, 0.1, 0.01, ... or the float nearest to one) counts in the power of ten that holds it, so that
// a value reads back as it shows (a step above 1 counts in units).
double decimalStep(double step)
{
  // 0.25 stops at scale 10 (2.5) and gives 0.1; 0.05 stops at scale 100 (5) and gives 0.01; 5
  // stays at scale 1 and gives 1. The limit of 1e9 ends the loop for tiny steps.
  double scale = 1;
  while (scale < 1e9 && step * scale < 1 - 1e-6)
    scale *= 10;
  // The tolerance lets double(0.1f), slightly above 0.1, pass as a power of ten and keep its exact
  // value.
  return std::abs(step * scale - 1) <= 1e-6 ? step : 1 / scale;
}

int toInt(const std::string& field, int base = 10)
{
  if (field.empty())
    return 0;
  const char* begin = field.c_str();
  char* end = nullptr;
  // strtol sets errno only on failure, so an old ERANGE would otherwise be taken for one of this
  // call.
  errno = 0;
  const long value = std::strtol(begin, &end, base);
  if (end == begin)
    throw std::invalid_argument("invalid stoi argument");
  // The explicit bounds are needed where long has 64 bits: 3000000000 is no ERANGE there but does
  // not fit an int.
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    throw std::out_of_range("stoi argument out of range");
  return static_cast<int>(value);
}

// A colour value: a hexadecimal integer, "0x" allowed (bits 16-23 red, 8-15 green, 0-7 blue).
std::unique_ptr<EffectItem> makeColor(const std::wstring& label, const std::string& value)
{
  // "ff8000" gives red 255, green 128, blue 0, and an empty value gives black. toInt limits the
  // value to a signed 32-bit integer, so "ffffffff" throws instead of losing its top byte.
  const auto rgb = static_cast<uint32_t>(toInt(value, 16));
  return std::make_unique<EffectItemColor>(nullptr, label, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

std::unique_ptr<EffectItem> makeFigure(const std::wstring& label, const std::string& value)
{
  std::unique_ptr<EffectItemFigureSelect> item;
  if (value.empty()) {
    item = std::make_unique<EffectItemFigureSelect>(nullptr, label);
  } else {
    const std::wstring figure = System::utf8ToWide(value);
    item = std::make_unique<EffectItemFigureSelect>(nullptr, label, figure.c_str());
  }
  // The kind is set after construction because neither constructor call above passes one.
  item->kind = EffectItemKind::ScriptFigureSelect;
  return item;
}

std::string unquoted(const std::string& value)
{
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

bool endsWith(const std::string& text, std::string_view suffix)
{
  // The length is tested first because the unsigned subtraction would wrap for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// These are matched as prefixes, so "--track0" and "--track@size" both reach "--track". No entry
// is a prefix of another, so their order does not matter; a new entry must keep to that or stand
// before the shorter one.
const char* const kDirectives[] = {"--track", "--check",  "--color",  "--file",       "--font",  "--figure",
                                   "--value", "--text",   "--select", "--dialog",     "--param", "--data",
                                   "--group", "--script", "--label",  "--information"};

} // namespace

// The delimiters choose the kind and are not stored: "abc" in quotes becomes a ScriptString, {1,2}
// becomes a String2 with the text 1,2, and anything else is kept as written. readValueList and
// writeValueList accept only the String2 form.
std::unique_ptr<EffectItem> createValueItem(const std::wstring& label, const std::string& value)
{
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return std::make_unique<EffectItemString>(nullptr, label, System::utf8ToWide(value.substr(1, value.size() - 2)),
                                              EffectItemKind::ScriptString);
  if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
    return std::make_unique<EffectItemString>(nullptr, label, System::utf8ToWide(value.substr(1, value.size() - 2)),
                                              EffectItemKind::String2);
  return std::make_unique<EffectItemString>(nullptr, label, System::utf8ToWide(value), EffectItemKind::String);
}

ScriptEffect::ScriptEffect(const std::wstring& name, EffectType type, MediaType media, uint8_t attribute)
    : EffectBase(L"", type, media, attribute), Plugin::ScriptInstance(Plugin::ScriptService::Get())
{
  // The effect starts with a resource of its own that has a name but no script; loadScript or
  // shareResource supplies the rest.
  auto resource = std::make_shared<CommonResource>();
  resource->name = name;
  adoptResource(resource);
}

ScriptEffect::~ScriptEffect()
{
  // The item list points into the owned items.
  items.clear();
}

void ScriptEffect::adoptResource(const std::shared_ptr<CommonResource>& resource)
{
  // Both pointers must name the same object, and the display name must come from it, so a change
  // of resource goes through this method.
  resource_ = resource;
  commonResource_ = resource;
  displayName = resource_->name.c_str();
}

// Nothing to create: the constructor has already adopted a resource.
void ScriptEffect::createCommonResource() {}

void ScriptEffect::detachCommonResource()
{
  // Only the name carries over. Text, templates and engine stay with the effects that share the
  // old resource, so later changes here do not reach them. The items this effect owns are
  // untouched.
  auto resource = std::make_shared<CommonResource>();
  resource->name = resource_->name;
  adoptResource(resource);
}

void ScriptEffect::shareResource(EffectBase& prototype)
{
  auto* other = dynamic_cast<ScriptEffect*>(&prototype);
  if (!other)
    throw System::makeException("Effect::ScriptEffect::shareResource", "not script effect.");
  // With the resource already shared, the items are kept along with their current values. Only an
  // effect that has no items although templates exist goes on to build them.
  if (other->resource_ == resource_ && (other == this || !ownedItems_.empty() || resource_->templates.empty()))
    return;
  adoptResource(other->resource_);
  // The list and the map hold raw pointers into ownedItems_, so they are emptied before the items
  // are destroyed.
  items.clear();
  itemMap_.clear();
  ownedItems_.clear();
  for (const auto& [key, item] : resource_->templates) {
    // The clone comes from the template, so the effect starts with the header's defaults and not
    // with the prototype's current values.
    auto copy = item->clone();
    EffectItem* raw = copy.get();
    ownedItems_.push_back(std::move(copy));
    items.push_back(raw);
    itemMap_.emplace(key, raw);
  }
}

EffectItem& ScriptEffect::addScriptItem(const std::string& key, std::unique_ptr<EffectItem> item)
{
  // The template is cloned now, before the caller can change the item it gets back. Templates are
  // added in the same order as items, so shareResource rebuilds the same list.
  resource_->templates.emplace_back(key, std::shared_ptr<const EffectItem>(item->clone()));
  EffectItem* raw = item.get();
  ownedItems_.push_back(std::move(item));
  items.push_back(raw);
  itemMap_.emplace(key, raw);
  return *raw;
}

// Visits the items in the map's own order, which need not be that of the header; the item list
// keeps the header order.
void ScriptEffect::forEachScriptItem(const std::function<void(const std::string& key, EffectItem& item)>& f) const
{
  for (const auto& [key, item] : itemMap_)
    f(key, *item);
}

EffectItem* ScriptEffect::findScriptItem(const std::string& key) const
{
  const auto it = itemMap_.find(key);
  return it == itemMap_.end() ? nullptr : it->second;
}

void ScriptEffect::loadScript(const Script& script, const std::wstring& folder, std::wstring* label,
                              const std::string* engineKey)
{
  // Name and text must be in place before makeScriptParams, which parses the stored text and names
  // the script in its warnings. Items are appended without clearing, so an effect that has none
  // yet is expected. The resource is shared, so effects that use it see these values too.
  resource_->name = script.name;
  // Set again because the name it was taken from has just been replaced.
  displayName = resource_->name.c_str();
  resource_->text = script.text;
  resource_->folder = folder;
  resource_->legacy = engineKey && *engineKey == "lua";
  makeScriptParams(label, engineKey);
}

void ScriptEffect::setScriptText(const Script& script)
{
  // The header is not parsed again: items, engine and name stay as they are, while the shader list
  // goes with the old text.
  resource_->text = script.text;
  resource_->dropShaderList();
}

void ScriptEffect::makeScriptParams(std::wstring* label, const std::string* engineKey)
{
  std::shared_ptr<Plugin::ScriptPlugin> engine;
  // Set by a "--script" line whose engine was found; the caller's key is then not consulted.
  bool engineChosen = false;
  try {
    // An exception ends the whole pass. Items of the lines before the bad one stay, the lines
    // after it are not read, and the engine is still looked up below.
    parseHeader(label, engine, engineChosen);
  } catch (const std::exception& e) {
    System::Log::warnWide("Effect::ScriptEffect::makeScriptParams", L"script params load faild [%ls]\n%ls",
                          resource_->name.c_str(), System::utf8ToWide(e.what()).c_str());
  }
  // Each "@local" item is a local of the script's main function, where Lua allows 200: past that
  // no run of the script even compiles.
  constexpr long kLuaLocalLimit = 200;
  // The trailing space in the prefix limits the count to "@local name" keys; dialog items such as
  // "@blur" are left out. 200 passes, 201 warns, and loading goes on either way.
  const long locals = std::count_if(itemMap_.begin(), itemMap_.end(),
                                    [](const auto& entry) { return entry.first.rfind("@local ", 0) == 0; });
  if (locals > kLuaLocalLimit)
    System::Log::warnWide("Effect::ScriptEffect::makeScriptParams", L"script params load faild [%ls]\n%ls",
                          resource_->name.c_str(),
                          (L"too many local variables (" + std::to_wstring(locals) +
                           L" @local items; a script's main function holds at most 200)")
                              .c_str());
  if (!engineChosen) {
    try {
      engine = findEngine(engineKey);
    } catch (const std::exception& e) {
      System::Log::warnWide("Effect::ScriptEffect::makeScriptParams", L"script params load faild [%ls]\n%ls",
                            resource_->name.c_str(), System::utf8ToWide(e.what()).c_str());
    }
  }
  // Stored even when no engine was found, so a failed lookup leaves the resource without one
  // instead of with an earlier one.
  resource_->engine = std::move(engine);
}

// One pass over the header: each line is reduced to its directive, a name and the fields after the
// colon, and the branch of the directive adds the items. Bad numbers throw out of the pass to
// makeScriptParams.
void ScriptEffect::parseHeader(std::wstring* label, std::shared_ptr<Plugin::ScriptPlugin>& engine, bool& engineChosen)
{
  ScriptFileParser::forEachHeaderLine(resource_->text, [&](std::string_view line) {
    const char* directive = nullptr;
    for (const char* d : kDirectives)
      if (line.substr(0, std::char_traits<char>::length(d)) == d) {
        directive = d;
        break;
      }
    if (!directive)
      return;
    const std::string_view word = std::string_view(directive).substr(2);

    // The name: "@name" directly after the word, else the text after "--" up to ":".
    bool atName = false;
    std::string name;
    // "--track0:Size,0,100" has the word "track" and the name "track0"; "--track@size:Size,0,100"
    // has the same word and the name "size".
    size_t p = 2 + word.size();
    if (p < line.size() && line[p] == '@') {
      atName = true;
      ++p;
      while (p < line.size() && isBlank(line[p]))
        ++p;
      const size_t start = p;
      while (p < line.size() && line[p] != ':' && !isControl(line[p]))
        ++p;
      name = trimmed(line.substr(start, p - start));
    } else {
      p = 2;
      const size_t start = p;
      while (p < line.size() && line[p] != ':' && !isControl(line[p]))
        ++p;
      name = std::string(line.substr(start, p - start));
    }
    if (p < line.size() && line[p] == ':')
      ++p;
    const std::string_view afterColon = line.substr(std::min(p, line.size()));
    FieldReader fields(afterColon);
    // Track and check use this key only with "@". Color, file, font, figure, value, text and
    // select use it in either form, so "--color:" gives "@local color".
    const std::string localKey = "@local " + name;
    auto wide = [](const std::string& s) { return System::utf8ToWide(s); };

    if (word == "track") {
      const std::wstring caption = wide(fields.next());
      double minimum = toDouble(fields.next());
      double maximum = toDouble(fields.next());
      // a range written backwards is read in order, and the default lies in it (else the value
      // shown would change when the project is saved and read again)
      if (minimum > maximum)
        std::swap(minimum, maximum);
      // With the fields 100, 0, 150 the range becomes 0 to 100 and the default 100.
      const double value = std::clamp(toDouble(fields.next()), minimum, maximum);
      const std::string stepText = fields.next();
      double step = stepText.empty() ? double(0.1f) : toDouble(stepText);
      // Written as a negation so that a NaN is refused as well as zero and negative steps.
      if (!(step > 0))
        throw std::invalid_argument("invalid track step");
      step = decimalStep(step);
      addScriptItem(atName ? localKey : name,
                    std::make_unique<EffectItemNumber>(nullptr, caption, value, minimum, maximum, step));
    } else if (word == "check") {
      const std::wstring caption = wide(fields.next());
      const std::string value = fields.next();
      std::unique_ptr<EffectItem> item;
      // The literal decides the item type: "--check@on:Show,true" makes a plain check,
      // "--check@on:Show,1" an integer check. Without "@" the value is read as a number.
      if (atName && (value == "true" || value == "false"))
        item = std::make_unique<EffectItemCheck>(nullptr, caption, value == "true");
      else if (atName)
        item = std::make_unique<EffectItemCheckInteger>(nullptr, caption, toInt(value) != 0);
      else
        item = std::make_unique<EffectItemCheck>(nullptr, caption, toInt(value) != 0);
      addScriptItem(atName ? localKey : name, std::move(item));
    } else if (word == "color") {
      std::string first = fields.next();
      // The comma, not the content, tells caption from value: "ff0000" alone is a value, while
      // "Line," is a caption with an empty value and so becomes an optional colour.
      const bool two = fields.separated();
      std::string value = two ? fields.next() : std::string();
      std::wstring caption;
      if (!two) {
        // One field alone is the value.
        value = first;
        caption = L"色";
      } else {
        caption = wide(first);
      }
      if (value.empty() || value == "nil")
        addScriptItem(localKey, std::make_unique<EffectItemColor>(nullptr, caption, 0, 0, 0, true,
                                                                  EffectItemKind::OptionalColor));
      else
        addScriptItem(localKey, makeColor(caption, value));
    } else if (word == "file") {
      std::wstring caption = wide(fields.next());
      if (caption.empty())
        caption = L"ファイル";
      // The explicit length of 5 keeps the embedded null characters of the filter; without it the
      // string would end after the first "*".
      addScriptItem(localKey, std::make_unique<EffectItemFile>(nullptr, caption, L"", std::wstring(L"*\0*\0\0", 5)));
    } else if (word == "font") {
      const std::wstring caption = wide(fields.next());
      const std::string value = fields.next();
      // Held in a local so that the pointer passed below stays valid during the constructor call.
      const std::wstring font = wide(value);
      addScriptItem(localKey,
                    std::make_unique<EffectItemFontSelect>(nullptr, caption, value.empty() ? nullptr : font.c_str()));
    } else if (word == "figure") {
      const std::wstring caption = wide(fields.next());
      addScriptItem(localKey, makeFigure(caption, fields.next()));
    } else if (word == "value") {
      const std::wstring caption = wide(fields.next());
      // Read up to ";" so that commas belong to the value: "--value@pos:Position,{0,10}" gives
      // {0,10}, which becomes a String2 item.
      addScriptItem(localKey, createValueItem(caption, fields.next(';')));
    } else if (word == "text") {
      const std::wstring caption = wide(fields.next());
      std::wstring value = wide(fields.next(';'));
      // A header entry is a single line, so a line break is written as a backslash and "n" and
      // turned into a real one here.
      System::replaceAll(value, L"\\n", L"\n");
      addScriptItem(localKey, std::make_unique<EffectItemText>(nullptr, caption, value));
    } else if (word == "select") {
      const std::string head = fields.next();
      // "--select@mode:Mode=1,Off=0,On=1" gives the caption "Mode", the default 1 and two options.
      // Without "=" the whole field is the caption and the default is 0.
      const size_t eq = head.find('=');
      const std::wstring caption = wide(head.substr(0, eq));
      int value = eq == std::string::npos ? 0 : toInt(head.substr(eq + 1));
      auto options = std::make_shared<EffectItemSelect::SharedList>();
      for (;;) {
        const std::string option = fields.next();
        const auto parts = System::splitString(option, '=');
        // The first field that is not "name=number" ends the list, as does the empty field at the
        // end of the line.
        if (option.empty() || parts.size() != 2)
          break;
        options->addItem(toInt(parts[1]), wide(parts[0]));
      }
      // Keeps the selection on an existing option: a default of 5 with the options 0 and 1 becomes
      // 0.
      if (!options->hasValue(value))
        value = options->smallestValue();
      addScriptItem(localKey,
                    std::make_unique<EffectItemSelect>(nullptr, caption, value,
                                                       std::shared_ptr<const EffectItemSelect::SharedList>(options)));
    } else if (word == "dialog") {
      // "Size,local size=10;Blur/chk,local blur=1" is read as label up to ",", variable up to "=",
      // value up to ";". It adds a string item "size" holding 10 and a check item "@blur" that is
      // on. An empty label or variable ends the list.
      for (;;) {
        std::string entryLabel = fields.next();
        if (entryLabel.empty())
          break;
        std::string variable = fields.until('=');
        if (variable.empty())
          break;
        if (variable.rfind("local ", 0) == 0)
          variable.erase(0, 6);
        const std::string value = fields.next(';');
        if (endsWith(entryLabel, "/chk")) {
          entryLabel.resize(entryLabel.size() - 4);
          addScriptItem("@" + variable,
                        std::make_unique<EffectItemCheckInteger>(nullptr, wide(entryLabel), toInt(value) != 0));
        } else if (endsWith(entryLabel, "/col")) {
          entryLabel.resize(entryLabel.size() - 4);
          // Colour and figure values may stand in quotes as script literals, so the quotes come
          // off before they are read.
          addScriptItem("@" + variable, makeColor(wide(entryLabel), unquoted(value)));
        } else if (endsWith(entryLabel, "/fig")) {
          entryLabel.resize(entryLabel.size() - 4);
          addScriptItem("@" + variable, makeFigure(wide(entryLabel), unquoted(value)));
        } else {
          addScriptItem(variable, createValueItem(wide(entryLabel), value));
        }
      }
    } else if (word == "param") {
      // Entries such as "a=1;b=2" carry no label, so the variable name also serves as the caption.
      for (;;) {
        const std::string variable = fields.until('=');
        if (variable.empty())
          break;
        const std::string value = fields.next(';');
        addScriptItem(variable, createValueItem(wide(variable), value));
      }
    } else if (word == "data") {
      const int size = toInt(fields.next());
      // The upper bound is checked before the item is made; a size of zero or less adds no item
      // and is no error.
      if (size > int(EffectItemData::kMaxSize))
        throw std::invalid_argument("invalid data size");
      if (size >= 1)
        addScriptItem("data." + name, std::make_unique<EffectItemData>(nullptr, wide("data." + name), size_t(size)));
    } else if (word == "group") {
      const std::string caption = fields.next();
      const std::string state = fields.next();
      // The current item count makes the key distinct when two groups share a caption: "Line"
      // after three items gives "group.3Line".
      const std::string key = "group." + std::to_string(items.size()) + caption;
      auto item = std::make_unique<EffectItemGroupLabel>(nullptr, wide(caption));
      // Only the exact word "false" folds the group; a missing state leaves it open.
      item->folded = state == "false" ? 1 : 0;
      addScriptItem(key, std::move(item));
    } else if (word == "script") {
      const std::string key = trimmed(afterColon);
      // If the lookup throws, the flag below stays false and makeScriptParams falls back to the
      // caller's engine key.
      engine = findEngine(&key);
      engineChosen = true;
    } else if (word == "label") {
      if (label)
        *label = wide(trimmed(afterColon));
    } else if (word == "information") {
      // The text is taken from the first colon of the line and neither trimmed nor split, so
      // commas and blanks in it are kept.
      const size_t colon = line.find(':');
      resource_->information = colon == std::string::npos ? L"" : wide(std::string(line.substr(colon + 1)));
    }
  });
}

EffectItemNumber* ScriptEffect::getTrackItem(int index) const
{
  // Matches the key of a numbered "--track0:" line. A track written with "@" is stored under
  // "@local name" and is not found here.
  EffectItem* item = findScriptItem("track" + std::to_string(index));
  if (!item || item->kind != EffectItemKind::Number)
    return nullptr;
  auto* number = dynamic_cast<EffectItemNumber*>(item);
  // The kind says number, so a failed cast means kind and class disagree; that throws instead of
  // passing for a missing track.
  if (!number)
    throw System::makeException("Effect::EffectItem::to", "invalid effect item type.");
  return number;
}

std::vector<float> ScriptEffect::readValueList(const std::string& name) const
{
  std::vector<float> values;
  EffectItem* item = findScriptItem(name);
  // The plain key of a dialog or param entry comes first, then the local key of a "--value@name"
  // line.
  if (!item)
    item = findScriptItem("@local " + name);
  if (!item || item->kind != EffectItemKind::String2)
    return values;
  // The static cast relies on String2 items being EffectItemString objects, as createValueItem
  // makes them.
  const std::string text = System::wideToUtf8(static_cast<EffectItemString*>(item)->text);
  for (const std::string& piece : System::splitString(text, ',')) {
    double value = 0;
    // Reading stops at the first piece that is no number and keeps what came before: "1,2,x,4"
    // gives 1 and 2.
    if (!parseNumber(piece, value))
      break;
    values.push_back(float(value));
  }
  return values;
}

void ScriptEffect::writeValueList(const std::string& name, const std::vector<float>& values)
{
  EffectItem* item = findScriptItem(name);
  if (!item)
    item = findScriptItem("@local " + name);
  // A missing item or one of another kind is left alone without an error, as in readValueList.
  if (!item || item->kind != EffectItemKind::String2)
    return;
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i)
      text += ',';
    char buffer[64];
    // Values are written with a point in any locale and rounded to two decimals: 1.5 and -2 give
    // "1.50,-2.00". The largest float needs about 43 characters in this form, so the buffer is big
    // enough.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(values[i]), std::chars_format::fixed, 2);
    text.append(buffer, result.ptr);
  }
  // Stored without braces, the form createValueItem leaves and readValueList expects.
  static_cast<EffectItemString*>(item)->text = System::utf8ToWide(text);
}

} // namespace Effect
