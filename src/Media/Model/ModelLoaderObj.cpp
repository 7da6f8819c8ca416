/*
 * Reads the OBJ text line by line into lists of positions, texture coordinates and normals, and
 * writes the faces as triangles into one vertex list that build cuts into parts. loadFromFile
 * drops the state of an earlier load, reserves the lists, sends the lines through forEachLine to
 * parseObjLine and ends with build. An mtllib line runs the same line reader over the library in
 * between. Corners may point at data further down the file and usemtl may name a material defined
 * later, so both are settled only in build. The shared file name and line number must be right
 * before a step that can throw, since where() takes its text from them.
 */
#include "Media/Model/ModelLoaderObj.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Media/Model/ModelBuffer.h"
#include "Plugin/InputService.h"
#include "System/Exception.h"
#include "System/File.h"
#include "System/FileName.h"
#include "System/Log.h"
#include "System/Text.h"

namespace Media {

namespace {

constexpr const char* kPlace = "Media::ModelLoaderObj::loadFromFile";

// The cast makes bytes from 0x80 up count as word characters. As signed char they would be
// negative, and names in UTF-8 would be split.
bool isWord(char c) { return static_cast<unsigned char>(c) >= '!'; }

// Keyword, the text after it and one separator, and the tokens of that text: split at blanks,
// ended by any other character below "!" (a tab, a carriage return).
void splitLine(std::string_view text, std::string_view& keyword, std::string_view& rest,
               std::vector<std::string_view>& tokens)
{
  std::size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
    ++p;
  const std::size_t start = p;
  while (p < text.size() && isWord(text[p]))
    ++p;
  keyword = text.substr(start, p - start);
  // Drops one separator only; further blanks stay at the front of rest.
  if (p < text.size())
    ++p;
  rest = text.substr(p);
  // The name texts take the rest of the line: its line end and trailing blanks are no part of a
  // file name.
  while (!rest.empty() && !isWord(rest.back()))
    rest.remove_suffix(1);
  tokens.clear();
  while (p < text.size()) {
    while (p < text.size() && text[p] == ' ')
      ++p;
    if (p >= text.size() || !isWord(text[p]))
      break;
    const std::size_t from = p;
    while (p < text.size() && isWord(text[p]))
      ++p;
    tokens.push_back(text.substr(from, p - from));
  }
}

// Wide text of a name read from a file: UTF-8, else the ANSI code page; "\" separates folders.
std::wstring nameText(std::string_view bytes)
{
  std::wstring name = System::isValidUtf8(bytes) ? System::utf8ToWide(bytes) : System::ansiToWide(bytes);
  // Replaced after the conversion: in some double-byte ANSI code pages the byte of a backslash can
  // be the second half of a character.
  std::replace(name.begin(), name.end(), L'\\', L'/');
  return name;
}

std::string fileNameOf(const std::wstring& path)
{
  const std::size_t slash = path.rfind(L'/');
  return System::wideToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

bool isFile(const std::wstring& path)
{
  // With the error code a missing or unreadable path gives false instead of an exception.
  std::error_code error;
  return std::filesystem::is_regular_file(System::File::nativePath(path), error);
}

// A texture is kept when its extension is one the input service reads still images from.
bool isTextureFile(const std::wstring& path)
{
  const Plugin::InputService* input = Plugin::InputService::Get();
  // The extension is looked up first, so the disk is asked only about image names. Without an
  // input service no file counts as a texture.
  return input && input->getImageTable().count(System::FileName::getExtension(path)) != 0 && isFile(path);
}

// A decimal number as the whole token ("1.png" is none).
bool isNumber(std::string_view token)
{
  // std::from_chars accepts no leading plus.
  if (!token.empty() && token[0] == '+')
    token.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  return error == std::errc() && end == token.data() + token.size();
}

} // namespace

// Cuts the file into lines, numbering them for the error texts, and hands each to parse.
void ModelLoaderObj::forEachLine(const std::string& bytes, Line& line, void (ModelLoaderObj::*parse)(const Line&))
{
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::uint32_t number = 0;
  while (p < end) {
    const char* feed = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    const char* next = feed ? feed : end;
    // The count is kept in a local because parse may read a material library, which runs this
    // function again and overwrites lineNumber_.
    lineNumber_ = ++number;
    splitLine(std::string_view(p, std::size_t(next - p)), line.keyword, line.rest, line.tokens);
    (this->*parse)(line);
    p = feed ? feed + 1 : end;
  }
}

std::string ModelLoaderObj::where() const { return fileName_ + " line " + std::to_string(lineNumber_); }

// As the standard conversion reads it (the leading number of the token, an optional "+"), but
// without the locale, and only finite values: no NaN reaches a frame.
float ModelLoaderObj::toFloat(std::string_view token) const
{
  // The plus is dropped only when no second sign follows; otherwise "+-1" would pass as -1.
  // Trailing text is ignored, so "1.5abc" reads as 1.5.
  if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+')
    token.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error == std::errc::result_out_of_range)
    throw System::makeException(kPlace, "stof argument out of range", where());
  // std::from_chars reads "inf" and "nan" without an error, hence the separate test for finite
  // values.
  if (error != std::errc() || !std::isfinite(value))
    throw System::makeException(kPlace, "invalid stof argument", where());
  return value;
}

// One index of a face corner, counted from 1 in the file; 0 and negative numbers point nowhere.
std::int32_t ModelLoaderObj::toIndex(std::string_view token, const char* invalid) const
{
  if (token.size() > 1 && token[0] == '+' && token[1] != '-' && token[1] != '+')
    token.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error == std::errc::result_out_of_range)
    throw System::makeException(kPlace, "stoi argument out of range", where());
  if (error != std::errc())
    throw System::makeException(kPlace, "invalid stoi argument", where());
  // Tested before the subtraction, so the result is never negative and callers can use -1 for "no
  // texture". "7" returns 6, while "0" throws with the caller's text.
  if (value <= 0)
    throw System::makeException(kPlace, invalid, std::to_string(value) + " (" + where() + ")");
  return value - 1;
}

void ModelLoaderObj::startGroup()
{
  // Growing the list may move the groups, so current_ is taken anew each time. A group stores only
  // its start; its end is the start of the next group or the end of the vertex list.
  groups_.emplace_back();
  current_ = &groups_.back();
  current_->first = vertices_.size();
}

// A quick first pass that only counts. A wrong count costs memory or a regrowth, not correctness,
// since the lists are filled with push_back.
void ModelLoaderObj::reserveFor(std::string_view bytes)
{
  std::size_t v = 0, vt = 0, vn = 0, f = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == '\t'))
      ++p;
    // The byte after the letter must be a separator, so "vt" is not counted as "v".
    if (end - p >= 2 && !isWord(p[1])) {
      v += p[0] == 'v';
      f += p[0] == 'f';
    } else if (end - p >= 3 && p[0] == 'v' && !isWord(p[2])) {
      vt += p[1] == 't';
      vn += p[1] == 'n';
    }
    const char* feed = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    p = feed ? feed + 1 : end;
  }
  positions_.reserve(v);
  uvs_.reserve(vt);
  normals_.reserve(vn);
  // A polygon with more corners makes the list grow: a quad needs 6 vertices where 3 were
  // reserved.
  vertices_.reserve(f * 3); // one triangle a face
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::loadFromFile(const std::wstring& pathIn, bool mirror)
{
  const std::wstring path = System::FileName::toExpandedPath(pathIn);
  std::string bytes;
  if (!System::File::readBytes(path, bytes))
    throw System::makeException(kPlace, "obj file read failed", path);
  // For a path without a slash rfind gives npos, and npos + 1 wraps to 0, which leaves the folder
  // empty.
  folder_ = path.substr(0, path.rfind(L'/') + 1);
  // A reader can be used again, so everything from the last load goes, including the two pointers
  // into the cleared lists.
  positions_.clear();
  uvs_.clear();
  normals_.clear();
  vertices_.clear();
  groups_.clear();
  current_ = nullptr;
  materials_.clear();
  currentMaterial_ = nullptr;
  mirror_ = mirror;

  fileName_ = fileNameOf(path);
  reserveFor(bytes);
  // line_ holds views into bytes, which lives until this function returns. Whatever must outlast a
  // line, such as a material name, is copied into a string.
  forEachLine(bytes, line_, &ModelLoaderObj::parseObjLine);
  return build();
}

void ModelLoaderObj::parseObjLine(const Line& line)
{
  const std::string_view k = line.keyword;
  const std::size_t n = line.tokens.size();
  if (k == "v") {
    if (n >= 3)
      positions_.push_back({toFloat(line.tokens[0]), -toFloat(line.tokens[1]), toFloat(line.tokens[2])});
  } else if (k == "vt") {
    if (n >= 2)
      uvs_.push_back({toFloat(line.tokens[0]), toFloat(line.tokens[1])});
  } else if (k == "vn") {
    if (n >= 3)
      normals_.push_back({toFloat(line.tokens[0]), -toFloat(line.tokens[1]), toFloat(line.tokens[2])});
  } else if (k == "f") {
    parseFace(line);
  } else if (k == "g") {
    // A g line opens a group only when there is none yet or the current one has vertices. Repeated
    // g lines therefore leave no empty parts between them, and a g straight after usemtl keeps
    // that group and its material.
    if (n >= 1 && !(current_ && groupEmpty()))
      startGroup();
  } else if (k == "usemtl") {
    if (n >= 1) {
      // An empty group is reused, so "g" followed by "usemtl" makes one part, not two. The line
      // number is stored for the error build raises when the material is unknown.
      if (!current_ || !groupEmpty())
        startGroup();
      current_->material = std::string(line.tokens[0]);
      current_->materialLine = lineNumber_;
    }
  } else if (k == "mtllib") {
    parseMaterial(line.rest);
  }
}

bool ModelLoaderObj::resolve(const FaceVertex& f, ModelVertex& out) const
{
  // Position and normal come from toIndex and are not negative, so the casts cannot wrap; texture
  // may be -1 and is tested first. On failure out is left untouched; without a texture index u and
  // v become 0.
  if (std::size_t(f.position) >= positions_.size() || (f.texture >= 0 && std::size_t(f.texture) >= uvs_.size()) ||
      std::size_t(f.normal) >= normals_.size())
    return false;
  const auto& p = positions_[std::size_t(f.position)];
  const auto& n = normals_[std::size_t(f.normal)];
  out = {p[0], p[1], p[2], 0, 0, n[0], n[1], n[2]};
  if (f.texture >= 0) {
    out.u = uvs_[std::size_t(f.texture)][0];
    out.v = uvs_[std::size_t(f.texture)][1];
  }
  return true;
}

void ModelLoaderObj::parseFace(const Line& line)
{
  if (!current_)
    startGroup();
  // The corners first, so that a malformed one fails the line whatever its place.
  corners_.clear();
  // Each corner needs both slashes: "5/2/7" becomes 4, 1, 6 and "5//7" becomes 4, -1, 6, while "5"
  // or "5/2" throws.
  for (const std::string_view corner : line.tokens) {
    const std::size_t first = corner.find('/');
    const std::size_t second = first == std::string_view::npos ? first : corner.find('/', first + 1);
    if (second == std::string_view::npos)
      throw System::makeException(kPlace, "invalid stoi argument", where());
    FaceVertex v{};
    v.position = toIndex(corner.substr(0, first), "invalid vertex index");
    const std::string_view texture = corner.substr(first + 1, second - first - 1);
    v.texture = texture.empty() ? -1 : toIndex(texture, "invalid texture index");
    v.normal = toIndex(corner.substr(second + 1), "invalid normal index");
    corners_.push_back(v);
  }
  // Fewer than three corners make no triangle, but they have been parsed by now, so a malformed
  // one has still thrown.
  if (corners_.size() < 3)
    return;
  // Each corner is resolved once and then copied, as a fan uses corner 0 in every triangle. An
  // unresolved slot may hold values of an earlier face; they serve as a placeholder until build
  // writes over them.
  resolved_.resize(corners_.size());
  complete_.resize(corners_.size());
  for (std::size_t i = 0; i < corners_.size(); ++i)
    complete_[i] = resolve(corners_[i], resolved_[i]);
  // A fan: corners 0, i + 1, i + 2.
  std::vector<ModelVertex>& out = vertices_;
  // A quad gives the triangles 0, 1, 2 and 0, 2, 3, so six vertices.
  for (std::size_t i = 0; i + 2 < corners_.size(); ++i)
    for (const std::size_t c : {std::size_t(0), i + 1, i + 2}) {
      // The slot is the list's size before the push, which is the place the placeholder is about
      // to take. Each copy gets its own note, so an unresolved corner 0 of a quad is noted twice.
      if (!complete_[c])
        current_->pending.push_back({out.size(), corners_[c], lineNumber_});
      out.push_back(resolved_[c]);
    }
}

void ModelLoaderObj::parseMaterial(const std::string_view& name)
{
  const std::wstring path = System::FileName::toExpandedPath(folder_ + nameText(name));
  std::string bytes;
  if (!System::File::readBytes(path, bytes))
    throw System::makeException("Media::ModelLoaderObj::parseMaterial", "mtllib file read failed", path);
  // The OBJ's line is kept for the errors that follow this library.
  const std::string objName = fileName_;
  const std::uint32_t objLine = lineNumber_;
  fileName_ = fileNameOf(path);
  // The library needs a Line of its own, because line_ still holds the mtllib line of the pass
  // that is under way.
  Line line;
  forEachLine(bytes, line, &ModelLoaderObj::parseMaterialLine);
  fileName_ = objName;
  lineNumber_ = objLine;
}

void ModelLoaderObj::parseMaterialLine(const Line& line)
{
  const std::string_view k = line.keyword;
  if (k == "newmtl") {
    parseMaterialNew(line);
  } else if (k == "Kd") {
    parseMaterialK(line);
  } else if (k == "d" || k == "Tr") {
    Material& m = getCurrentMaterial();
    // A missing value becomes an empty token, which toFloat rejects with an error.
    const float value = toFloat(line.tokens.empty() ? std::string_view() : line.tokens[0]);
    // Tr counts the other way from d: "Tr 0.25" gives an alpha of 0.75.
    m.color[3] = k == "d" ? value : 1.0f - value;
  } else if (k == "map_Kd") {
    parseMaterialMap(line);
  }
}

// The map keeps its elements in place when it grows, so currentMaterial_ stays valid as more
// materials are added.
void ModelLoaderObj::parseMaterialNew(const Line& line)
{
  if (line.tokens.empty())
    throw System::makeException("Media::ModelLoaderObj::parseMaterialNew", "invalid newmtl params", where());
  // An existing material keeps its values.
  currentMaterial_ = &materials_[std::string(line.tokens[0])];
}

void ModelLoaderObj::parseMaterialK(const Line& line)
{
  Material& m = getCurrentMaterial();
  if (line.tokens.size() < 3)
    throw System::makeException("Media::ModelLoaderObj::parseMaterialK", "invalid Kd params", where());
  for (int i = 0; i < 3; ++i)
    m.color[i] = toFloat(line.tokens[std::size_t(i)]);
}

// Skips the options in front of the file name: "-o", "-s" and "-t" with up to three numbers each.
std::string_view ModelLoaderObj::parseMaterialMapOption(std::string_view rest)
{
  const auto skipBlanks = [&rest] {
    while (!rest.empty() && rest.front() == ' ')
      rest.remove_prefix(1);
  };
  const auto word = [&rest] {
    std::size_t n = 0;
    while (n < rest.size() && isWord(rest[n]))
      ++n;
    return rest.substr(0, n);
  };
  skipBlanks();
  // "-s 1 1 1 wood.png" leaves "wood.png". The numbers end at the first word that is not wholly a
  // number, so "-o 1 2.png" keeps "2.png" as the name. An unknown option throws, since its values
  // could not be told from the file name.
  while (!rest.empty() && rest.front() == '-') {
    const std::string_view option = word();
    if (option != "-o" && option != "-s" && option != "-t")
      throw System::makeException("Media::ModelLoaderObj::parseMaterialMapOption", "invalid map option",
                                  std::string(option) + " (" + where() + ")");
    rest.remove_prefix(option.size());
    skipBlanks();
    for (int i = 0; i < 3; ++i) {
      const std::string_view value = word();
      if (!isNumber(value))
        break;
      // Called for its check only: "inf" and "nan" pass isNumber but throw here.
      toFloat(value);
      rest.remove_prefix(value.size());
      skipBlanks();
    }
  }
  return rest;
}

// Works on rest instead of the tokens, so a file name with blanks inside stays whole.
void ModelLoaderObj::parseMaterialMap(const Line& line)
{
  Material& m = getCurrentMaterial();
  m.texture = std::string(parseMaterialMapOption(line.rest));
}

// The current material carries over from one library to the next within a load; a property line
// before the first newmtl throws.
ModelLoaderObj::Material& ModelLoaderObj::getCurrentMaterial()
{
  if (!currentMaterial_)
    throw System::makeException("Media::ModelLoaderObj::getCurrentMaterial", "invalid material", where());
  return *currentMaterial_;
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::build()
{
  auto model = std::make_shared<ModelBuffer>();
  model->parts.reserve(groups_.size());
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    Group& group = groups_[i];
    ModelPart& part = model->parts.emplace_back();
    if (!group.material.empty()) {
      const auto found = materials_.find(group.material);
      // Set before the lookup so that where() names the usemtl line, not the last line read.
      lineNumber_ = group.materialLine;
      if (found == materials_.end())
        throw System::makeException(kPlace, "invalid material", group.material + " (" + where() + ")");
      const Material& material = found->second;
      std::copy(std::begin(material.color), std::end(material.color), part.color);
      if (!material.texture.empty()) {
        const std::wstring texture = folder_ + nameText(material.texture);
        // A texture that cannot be used is only a warning: the path stays empty and the part keeps
        // the material's colour.
        if (isTextureFile(texture))
          part.texturePath = texture;
        else
          System::Log::warnWide(kPlace, L"map file not available : %ls", texture.c_str());
      }
    }
    // Corners that pointed past the lists when they were read: now they must lie in them.
    const std::size_t pendingCount = group.pending.size();
    for (std::size_t k = 0; k < pendingCount; ++k) {
      // The direction decides only which bad index is reported first, since every note has its own
      // slot.
      const Pending& pending = group.pending[mirror_ ? pendingCount - 1 - k : k];
      const FaceVertex& f = pending.corner;
      lineNumber_ = pending.line;
      if (std::size_t(f.position) >= positions_.size())
        throw System::makeException(kPlace, "invalid vertex index",
                                    std::to_string(f.position + 1) + " (" + where() + ")");
      if (f.texture >= 0 && std::size_t(f.texture) >= uvs_.size())
        throw System::makeException(kPlace, "invalid texture index",
                                    std::to_string(f.texture + 1) + " (" + where() + ")");
      if (std::size_t(f.normal) >= normals_.size())
        throw System::makeException(kPlace, "invalid normal index",
                                    std::to_string(f.normal + 1) + " (" + where() + ")");
      // Must come before the reversal below, because the slots are numbered in file order. It also
      // lets the mirroring treat these vertices like the others.
      resolve(f, vertices_[pending.slot]);
    }
    const auto from = vertices_.begin() + std::ptrdiff_t(group.first);
    // With group starts 0 and 6 and nine vertices the ranges are 0 to 5 and 6 to 8. A last group
    // without faces gives an empty range, and draw skips such a part.
    const auto to = i + 1 < groups_.size() ? vertices_.begin() + std::ptrdiff_t(groups_[i + 1].first) : vertices_.end();
    if (mirror_) {
      // Reversed order keeps the triangles' facing with z mirrored.
      std::reverse(from, to);
      for (auto v = from; v != to; ++v) {
        v->z = -v->z;
        v->v = 1.0f - v->v;
        v->nz = -v->nz;
      }
    }
    // A single group takes the whole list without a copy. With several the list has to stay
    // intact, as later groups still read from it.
    if (groups_.size() == 1)
      part.vertices = std::move(vertices_);
    else
      part.vertices.assign(from, to);
  }
  // Groups come from g, usemtl and f lines, so a file holding only v lines ends here.
  if (model->parts.empty())
    throw System::makeException(kPlace, "no model object", fileName_);
  return model;
}

} // namespace Media
