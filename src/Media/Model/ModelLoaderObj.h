#pragma once
// Reads a Wavefront OBJ file and the MTL libraries it names into a model: one part per group or
// material run, the polygons split into fans of triangles, y flipped to the screen's direction.
// The file is outside input: every index is checked against the lists it points into, and an
// error names the file and its line.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Media/Model/ModelBuffer.h"

namespace Media {

class ModelLoaderObj {
public:
  // Throws with the reader's text ("obj file read failed", "invalid vertex index", ...).
  std::shared_ptr<ModelBuffer> loadFromFile(const std::wstring& path, bool mirror);

private:
  struct FaceVertex {
    std::int32_t position, texture, normal; // from 0; texture -1: none
  };
  // A corner whose index points past the lists read so far: resolved once the file is read.
  struct Pending {
    std::size_t slot;
    FaceVertex corner;
    std::uint32_t line;
  };
  struct Group {
    std::string material; // empty: none
    std::uint32_t materialLine = 0;
    std::size_t first = 0; // its vertices in the reader's list (a group is one run of faces)
    std::vector<Pending> pending;
  };
  struct Material {
    std::string texture;
    float color[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  };
  // One line cut into its keyword and tokens (views into the file's bytes).
  struct Line {
    std::string_view keyword;
    std::string_view rest; // after the keyword and one separator, line end and trailing blanks cut
    std::vector<std::string_view> tokens;
  };

  void forEachLine(const std::string& bytes, Line& line, void (ModelLoaderObj::*parse)(const Line&));
  void parseObjLine(const Line& line);
  void parseFace(const Line& line);
  void parseMaterial(const std::string_view& name);
  void parseMaterialLine(const Line& line);
  void parseMaterialNew(const Line& line);
  void parseMaterialK(const Line& line);
  void parseMaterialMap(const Line& line);
  std::string_view parseMaterialMapOption(std::string_view rest);
  Material& getCurrentMaterial();
  void startGroup();
  bool groupEmpty() const { return vertices_.size() == current_->first; }
  // Reserves the lists for the lines of the file that fill them.
  void reserveFor(std::string_view bytes);
  std::shared_ptr<ModelBuffer> build();

  // "name line N" of the line being read, for the notes of errors.
  std::string where() const;
  float toFloat(std::string_view token) const;
  std::int32_t toIndex(std::string_view token, const char* invalid) const;
  // The vertex of a corner; false when an index points past its list.
  bool resolve(const FaceVertex& corner, ModelVertex& out) const;

  std::wstring folder_; // the OBJ's folder with its separator
  std::vector<std::array<float, 3>> positions_;
  std::vector<std::array<float, 2>> uvs_;
  std::vector<std::array<float, 3>> normals_;
  std::vector<ModelVertex> vertices_; // of every group, in file order
  std::vector<Group> groups_;
  Group* current_ = nullptr;
  std::unordered_map<std::string, Material> materials_;
  Material* currentMaterial_ = nullptr;
  bool mirror_ = false;
  // The file being read and its line, for error notes.
  std::string fileName_;
  std::uint32_t lineNumber_ = 0;
  Line line_;
  std::vector<FaceVertex> corners_; // of the face being read
  std::vector<ModelVertex> resolved_;
  std::vector<char> complete_;
};

} // namespace Media
