#pragma once
// An SVG file as a figure: the document is read as XML, single-colour documents are recoloured
// in the tree, and librsvg draws it at the asked size into a GPU image.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Media {

class ResourceBuffer;

class SvgDocument {
public:
  // Reads and inspects the file; throws when it cannot be read or is not an SVG document.
  explicit SvgDocument(const std::wstring& path);
  ~SvgDocument();
  SvgDocument(const SvgDocument&) = delete;
  SvgDocument& operator=(const SvgDocument&) = delete;

  // True when every plain-colour fill has the same red, green and blue.
  bool monochrome() const { return monochrome_; }
  // True when the root element gives "width" or "height".
  bool explicitSize() const { return explicitSize_; }
  // Every plain-colour fill takes the red, green and blue (each keeps its own alpha).
  void setColor(const std::array<float, 4>& color);
  // The root's "width" and "height".
  void setSize(std::uint32_t width, std::uint32_t height);
  // Throws when librsvg does not read the document.
  void check() const;
  // Draws the document at the viewport size into a premultiplied 32-bit image (B, G, R, A bytes).
  // Throws when the document cannot be drawn.
  void render(std::uint32_t width, std::uint32_t height, unsigned char* pixels, std::uint32_t pitch) const;

private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
  std::string path_; // UTF-8, the base of relative references
  bool monochrome_ = true;
  bool explicitSize_ = false;
};

// The file drawn at width x height (the colour taken when it is single-coloured) in the pixel
// format (0 the configured one); empty on any failure, nothing reported.
std::unique_ptr<ResourceBuffer> renderSvgFile(const std::wstring& path, std::uint32_t width, std::uint32_t height,
                                              const std::array<float, 4>& color, std::uint32_t format = 0);
// True when the file opens as an SVG document that can be drawn.
bool canLoadSvgFile(const std::wstring& path);
// True when the lower-cased extension is exactly "svg".
bool isSvgFile(const std::wstring& path);

} // namespace Media
