/*
 * Sets up a movement from a script. loadScript stores the script's name, text and folder in the
 * shared resource, then makeScriptParams walks the header lines and turns them into the movement's
 * fields. A failure in the header is logged instead of passed on, and what earlier lines set stays
 * in place. The engine comes from the header or, failing that, from the caller's key.
 */
#include "Effect/Movement/ScriptMovement.h"

#include <charconv>
#include <stdexcept>

#include "Effect/Script/ScriptFileParser.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Effect {

namespace {

std::string trimmedText(std::string_view text)
{
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t'))
    ++first;
  size_t last = text.size();
  // Stopping at first keeps the length from going below zero when the text is all blanks; the
  // result is then empty.
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
    --last;
  return std::string(text.substr(first, last - first));
}

// An integer or decimal at the start of a field (blanks allowed before it); empty gives 0.
template <class T>
T readNumber(const std::string& field, const char* error)
{
  const std::string text = trimmedText(field);
  if (text.empty())
    return 0;
  // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over.
  size_t p = text[0] == '+' ? 1 : 0;
  T value{};
  const auto result = std::from_chars(text.data() + p, text.data() + text.size(), value);
  // Text after the number is ignored: "12px" gives 12, and "1.7" read as an int gives 1. A field
  // with no number at its start, or one out of range, throws.
  if (result.ec != std::errc())
    throw std::invalid_argument(error);
  return value;
}

} // namespace

ScriptMovement::ScriptMovement() : ScriptMovement(L"") {}

ScriptMovement::ScriptMovement(const std::wstring& name)
    : MovementBase(L"", -1, -1, -1, 0, 1, 1, 0), info_(std::make_shared<ScriptEffect::CommonResource>())
{
  info_->name = name;
  this->name = info_->name.c_str();
}

void ScriptMovement::loadScript(const ScriptFileParser::Script& script, const std::wstring& folder, std::wstring* label,
                                const std::string* engineKey)
{
  info_->name = script.name;
  // The base's name is set again from the shared resource so that both agree after the load.
  name = info_->name.c_str();
  info_->text = script.text;
  info_->folder = folder;
  // Depends on the caller's key alone; a --script line in the header changes the engine but not
  // this flag.
  info_->legacy = engineKey && *engineKey == "lua";
  makeScriptParams(label, engineKey);
}

void ScriptMovement::makeScriptParams(std::wstring* label, const std::string* engineKey)
{
  bool engineChosen = false;
  try {
    ScriptFileParser::forEachHeaderLine(info_->text, [&](std::string_view line) {
      const size_t colon = line.find(':');
      // The value is what follows the first colon, trimmed. A line without a colon gives an empty
      // value, which the number reader turns into 0.
      const std::string value = colon == std::string_view::npos ? std::string() : trimmedText(line.substr(colon + 1));
      if (line.substr(0, 10) == "--twopoint") {
        sections = 2;
      } else if (line.substr(0, 7) == "--speed") {
        // "--speed:1,0" sets acceleration 1 and deceleration 0. Without a comma the whole value is
        // the first number and deceleration becomes 0.
        const auto comma = value.find(',');
        const int a = readNumber<int>(value.substr(0, comma), "invalid stoi argument");
        const int d =
            comma == std::string::npos ? 0 : readNumber<int>(value.substr(comma + 1), "invalid stoi argument");
        acceleration = a > 0 ? 1 : 0;
        deceleration = d > 0 ? 1 : 0;
      } else if (line.substr(0, 7) == "--param") {
        // Each such line appends one default, in header order, from the text before the first
        // comma: "--param:0.5,9" appends 0.5.
        defaultParameters.push_back(readNumber<double>(value.substr(0, value.find(',')), "invalid stod argument"));
      } else if (line.substr(0, 13) == "--timecontrol") {
        offersCurve = 1;
        anchorAnywhere = 0;
      } else if (line.substr(0, 8) == "--script") {
        info_->engine = ScriptEffect::findEngine(&value);
        // Set after findEngine has returned, so if it throws the flag stays false and the caller's
        // key is tried below.
        engineChosen = true;
      } else if (line.substr(0, 7) == "--label") {
        if (label)
          *label = System::utf8ToWide(value);
      } else if (line.substr(0, 13) == "--information") {
        // Unlike the other values, this text is taken untrimmed, so blanks after the colon are
        // kept.
        info_->information =
            colon == std::string_view::npos ? L"" : System::utf8ToWide(std::string(line.substr(colon + 1)));
      }
    });
  } catch (const std::exception& e) {
    System::Log::warnWide("Effect::ScriptMovement::makeScriptParams", L"script params load faild [%ls]\n%ls",
                          info_->name.c_str(), System::utf8ToWide(e.what()).c_str());
  }
  // Also reached when a bad line ended the walk early, since a --script line further down was then
  // not seen. This lookup has its own try because it can fail too.
  if (!engineChosen) {
    try {
      info_->engine = ScriptEffect::findEngine(engineKey);
    } catch (const std::exception& e) {
      System::Log::warnWide("Effect::ScriptMovement::makeScriptParams", L"script params load faild [%ls]\n%ls",
                            info_->name.c_str(), System::utf8ToWide(e.what()).c_str());
    }
  }
}

} // namespace Effect
